// Barcodes, QR codes and PromptPay payloads as a scanner reads them from the
// pages: the JPEG pages and the PDF drawn by poppler are decoded by zbarimg.
#include "report_readers.h"

#include "engine/data/dataset.h"
#include "engine/output/file_export.h"
#include "engine/paint/promptpay.h"
#include "services/base/error.h"
#include "support/test_env.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

using namespace jrx;
using namespace jrx::report;

namespace {

QString runTool(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every symbol zbarimg finds in the image, as "TYPE:data", sorted.
QStringList decoded(const QString& image)
{
    QStringList found =
        runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), image}).split(u'\n', Qt::SkipEmptyParts);
    found.sort();
    return found;
}

// The shop's PromptPay number and what the template's codes hold.
const QString kInvoiceNo = QStringLiteral("IV6912-0007");
const QString kShopPromptPay = QStringLiteral("081-234-5678");

struct Rendered {
    QString pdf, jpeg;
};

Rendered renderCodes(const QString& xml, const QString& name)
{
    static TableDataset header({QStringLiteral("docno"), QStringLiteral("barcode"), QStringLiteral("total")},
                               {{kInvoiceNo, QStringLiteral("590123412345"), 1234.5}});
    ReportContext context;
    context.addDataset(QStringLiteral("Header"), &header);
    const Document doc = prepare(test::templateFromText(xml), context);
    const QString dir = test::scratchDir(name);
    Rendered r{QDir(dir).filePath(QStringLiteral("codes.pdf")), QDir(dir).filePath(QStringLiteral("codes.jpg"))};
    exportPdf(doc, r.pdf);
    exportJpeg(doc, r.jpeg);
    return r;
}

const char* const kCodesTemplate = R"xml(<report version="1">
  <reportTitle height="200">
    <barcode name="DocNo" type="code128" x="10" y="0" width="70" height="15" value='&lt;Header."docno">'/>
    <barcode name="Product" type="ean13" x="10" y="30" width="40" height="20" value='&lt;Header."barcode">'/>
    <barcode name="Note" type="qr" x="10" y="60" width="30" height="30" errorCorrection="H" value="'ใบกำกับภาษี ' + &lt;Header.&quot;docno&quot;>"/>
    <barcode name="Pay" type="qr" x="80" y="60" width="35" height="35" value="PromptPayQR('%1', &lt;Header.&quot;total&quot;>)"/>
  </reportTitle>
</report>)xml";

QString expectedPayment()
{
    return promptPayPayload(kShopPromptPay, 1234.5);
}

TEST(ReportBarcode, JpegPagesDecodeToTheValues)
{
    const Rendered r = renderCodes(QString::fromUtf8(kCodesTemplate).arg(kShopPromptPay), QStringLiteral("codes-jpeg"));
    const QStringList expected = {QStringLiteral("CODE-128:") + kInvoiceNo,
                                  // The check digit is added to the twelve digits given.
                                  QStringLiteral("EAN-13:5901234123457"),
                                  QStringLiteral("QR-Code:") + expectedPayment(),
                                  QStringLiteral("QR-Code:ใบกำกับภาษี ") + kInvoiceNo};
    EXPECT_EQ(decoded(pageFileName(r.jpeg, 1)), expected);
}

TEST(ReportBarcode, PdfHoldsVectorBarsThatDecode)
{
    const Rendered r = renderCodes(QString::fromUtf8(kCodesTemplate).arg(kShopPromptPay), QStringLiteral("codes-pdf"));
    // No picture in the PDF: the bars are drawn as rectangles.
    const QStringList images =
        runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), r.pdf}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    EXPECT_TRUE(images.isEmpty()) << images.join(u'\n').toStdString();
    const QString png = QDir(test::scratchDir(QStringLiteral("codes-pdf"))).filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-singlefile"), r.pdf,
             png});
    EXPECT_EQ(decoded(png + QStringLiteral(".png")).size(), 4);
    EXPECT_TRUE(decoded(png + QStringLiteral(".png")).contains(QStringLiteral("QR-Code:") + expectedPayment()));
}

// Sharp bars: inside the QR code's box the JPEG page has (almost) only
// black and white; bars that fell between pixels would leave columns of grey.
TEST(ReportBarcode, JpegModulesFallOnWholePixels)
{
    const Rendered r =
        renderCodes(QString::fromUtf8(kCodesTemplate).arg(kShopPromptPay), QStringLiteral("codes-sharp"));
    const QImage page(pageFileName(r.jpeg, 1));
    ASSERT_FALSE(page.isNull());
    // The payment code's box, 80..115 mm across and 70..105 mm down (margins of 10 mm), in pixels at 96 dpi.
    const auto px = [](double mm) { return int(mm / 25.4 * 96); };
    int grey = 0, all = 0;
    for (int y = px(70) + 2; y < px(105) - 2; ++y)
        for (int x = px(90) + 2; x < px(125) - 2; ++x) {
            const int v = qGray(page.pixel(x, y));
            grey += v > 64 && v < 192;
            ++all;
        }
    EXPECT_LT(grey * 100, all * 3) << grey << " of " << all << " pixels are grey";
}

TEST(ReportBarcode, DataACodeCannotHoldNamesTheObject)
{
    const struct {
        const char* object;
        const char* reason;
    } cases[] = {
        {R"(type="ean13" value="'59012341234X'")", "an EAN-13 holds 12 digits"},
        {R"(type="ean13" value="'5901234123458'")", "check digit"},
        {R"(type="code128" value="'ไทย'")", "cannot be encoded"},
        {R"(type="qr" value="''")", "its value is empty"},
        {R"x(type="qr" value="PromptPayQR('12345')")x", "is no PromptPay ID"},
        {R"x(type="qr" value="PromptPayQR('0812345678', -1)")x", "0 or more"},
    };
    for (const auto& c : cases) {
        const QString xml = QStringLiteral(R"(<report version="1">
  <reportTitle height="40">
    <barcode name="Code" x="0" y="0" width="40" height="20" %1/>
  </reportTitle>
</report>)")
                                .arg(QString::fromUtf8(c.object));
        try {
            test::preparePdf(xml, ReportContext());
            ADD_FAILURE() << "no error for " << c.object;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("test.xml:3:"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("barcode Code: "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
    }
}

// ---- PromptPay payloads ----

struct Tlv {
    QString tag, value;
    friend bool operator==(const Tlv&, const Tlv&) = default;
};

void PrintTo(const Tlv& t, std::ostream* os)
{
    *os << t.tag.toStdString() << '=' << t.value.toStdString();
}

// Splits "TTLLvalue..." into its fields; a length that runs past the end
// leaves a field named "!".
QList<Tlv> fields(const QString& payload)
{
    QList<Tlv> out;
    for (int i = 0; i < payload.size();) {
        bool ok = false;
        const int length = payload.mid(i + 2, 2).toInt(&ok);
        if (!ok || i + 4 + length > payload.size())
            return out << Tlv{QStringLiteral("!"), payload.mid(i)};
        out << Tlv{payload.mid(i, 2), payload.mid(i + 4, length)};
        i += 4 + length;
    }
    return out;
}

// CRC-16/CCITT-FALSE of each line, worked out by Python's own binascii.
QStringList independentCrcs(const QStringList& data)
{
    const QString script = QStringLiteral(
        "import sys, binascii\n"
        "for line in sys.stdin.read().splitlines(): print('%04X' % binascii.crc_hqx(line.encode(), 0xFFFF))\n");
    return runTool(QStringLiteral("python3"), {QStringLiteral("-c"), script}, data.join(u'\n').toUtf8())
        .split(u'\n', Qt::SkipEmptyParts);
}

TEST(ReportPromptPay, PayloadFieldsLengthsAndCheck)
{
    const struct {
        const char* id;
        std::optional<double> amount;
        const char* pointOfInitiation; // 11 static, 12 one-time
        const char* accountTag;
        const char* account;
        const char* amountShown; // "" when there is none
    } cases[] = {
        {"081-234-5678", {}, "11", "01", "0066812345678", ""},
        {"0812345678", 1234.5, "12", "01", "0066812345678", "1234.50"},
        {"+66 81 234 5678", 0.1, "12", "01", "0066812345678", "0.10"},
        {"0812345678", 0.0, "11", "01", "0066812345678", ""},
        {"0812345678", 1234.567, "12", "01", "0066812345678", "1234.57"},
        // the satang the document prints beside the code: the doubles nearest
        // 0.015 and 1.005 lie below them
        {"0812345678", 0.015, "12", "01", "0066812345678", "0.01"},
        {"0812345678", 1.005, "12", "01", "0066812345678", "1.00"},
        {"0812345678", 0.125, "12", "01", "0066812345678", "0.13"},
        {"0812345678", 0.004, "11", "01", "0066812345678", ""}, // rounds to no amount
        {"0812345678", 999999.99, "12", "01", "0066812345678", "999999.99"},
        {"1-2345-67890-12-3", 500, "12", "02", "1234567890123", "500.00"},
        {"0105556012345", {}, "11", "02", "0105556012345", ""},
        {"004999012345678", 20, "12", "03", "004999012345678", "20.00"},
    };
    QStringList payloads, checked;
    for (const auto& c : cases) {
        const QString payload = promptPayPayload(QString::fromUtf8(c.id), c.amount);
        payloads << payload;
        checked << payload.left(payload.size() - 4);
        QList<Tlv> expected = {{"00", "01"},
                               {"01", c.pointOfInitiation},
                               {"29",
                                QStringLiteral("0016A000000677010111%1%2%3")
                                    .arg(QString::fromUtf8(c.accountTag))
                                    .arg(qstrlen(c.account), 2, 10, QChar(u'0'))
                                    .arg(QString::fromUtf8(c.account))},
                               {"53", "764"}};
        if (*c.amountShown)
            expected << Tlv{"54", QString::fromUtf8(c.amountShown)};
        expected << Tlv{"58", "TH"};
        QList<Tlv> got = fields(payload);
        ASSERT_FALSE(got.isEmpty());
        const Tlv crc = got.takeLast();
        EXPECT_EQ(got, expected) << c.id;
        EXPECT_EQ(crc.tag, QStringLiteral("63")) << c.id;
        EXPECT_EQ(crc.value.size(), 4) << c.id;
        // The merchant account field parses as sub-fields too.
        EXPECT_EQ(fields(expected[2].value).size(), 2) << c.id;
    }
    const QStringList crcs = independentCrcs(checked);
    ASSERT_EQ(crcs.size(), payloads.size());
    for (int i = 0; i < payloads.size(); ++i)
        EXPECT_EQ(payloads[i].right(4), crcs[i]) << payloads[i].toStdString();
}

TEST(ReportPromptPay, IdsAndAmountsOfAnotherShapeAreRefused)
{
    const struct {
        const char* id;
        std::optional<double> amount;
    } cases[] = {
        {"", {}},
        {"12345", {}},
        {"1812345678", {}}, // ten digits that are no mobile number
        {"08123456789", {}},
        {"0812345678x", {}},
        {"08-1234+5678", {}},
        {"0812345678", -0.01},
        {"0812345678", std::nan("")},
        {"0812345678", 1e13},
    };
    for (const auto& c : cases)
        EXPECT_THROW(promptPayPayload(QString::fromUtf8(c.id), c.amount), Error) << c.id;
}

} // namespace
