// Attributes written as expressions, as a reader sees the PDF: a colour on
// the rendered page's pixels, a bold face among the PDF's fonts, and lines
// that are gone from the text when their condition does not hold.
#include "report_readers.h"

#include "engine/data/dataset.h"
#include "services/base/error.h"
#include "support/test_env.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

using namespace jrx;
using namespace jrx::report;

namespace {

// Rows are 8 mm tall from the top margin (10 mm); the quantity stands at
// 60..80 mm across (70..90 mm from the page's left edge).
const char* const kTemplate = R"xml(<report version="1">
  <masterData name="Line" dataset="Lines" height="8">
    <text name="Name" x="0" y="0" width="55" height="8">[&lt;Lines."name">]</text>
    <text name="Qty" x="60" y="0" width="20" height="8" size="14" align="right"
          color="[IIF(&lt;Lines.&quot;qty&quot;> &lt; 0, '#c00000', '#000000')]"
          bold="[&lt;Lines.&quot;qty&quot;> &lt; 0]">[&lt;Lines."qty">]</text>
    <text name="Note" x="90" y="0" width="80" height="8" visible="[&lt;Lines.&quot;note&quot;> &lt;> '']">หมายเหตุ [&lt;Lines."note">]</text>
    <footer height="8" visible="[Sum(&lt;Lines.&quot;discount&quot;>) > 0]">
      <text name="DiscountTotal" x="0" y="0" width="100" height="8">ส่วนลดรวม [Sum(&lt;Lines."discount">)]</text>
    </footer>
  </masterData>
  <masterData name="Discount" dataset="Lines" height="8" visible="[&lt;Lines.&quot;discount&quot;> &lt;> 0]">
    <text name="DiscountLine" x="0" y="0" width="100" height="8">ส่วนลด [&lt;Lines."name">] [&lt;Lines."discount">]</text>
  </masterData>
  <reportSummary height="8">
    <text name="End" x="0" y="0" width="100" height="8">จบรายการ</text>
  </reportSummary>
</report>)xml";

struct Printed {
    QString pdf;
    QStringList lines; // pdftotext -raw, blank lines left out
};

Printed print(const QList<QVariantList>& rows)
{
    TableDataset lines(
        {QStringLiteral("name"), QStringLiteral("qty"), QStringLiteral("discount"), QStringLiteral("note")}, rows);
    ReportContext context;
    context.addDataset(QStringLiteral("Lines"), &lines);
    Printed p;
    p.pdf = test::preparePdf(QString::fromUtf8(kTemplate), context);
    p.lines = test::pdfText(p.pdf).split(u'\n', Qt::SkipEmptyParts);
    p.lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
    return p;
}

const QList<QVariantList> kWithReturn = {{QStringLiteral("ปากกา"), 2, 0.0, QString()},
                                         {QStringLiteral("คืนสินค้า"), -1, 0.0, QStringLiteral("ชำรุด")},
                                         {QStringLiteral("ดินสอ"), 3, 5.5, QString()}};
const QList<QVariantList> kPlain = {{QStringLiteral("ปากกา"), 2, 0.0, QString()},
                                    {QStringLiteral("ดินสอ"), 3, 0.0, QString()}};

TEST(ReportConditions, LinesWhoseConditionFailsAreGone)
{
    EXPECT_EQ(
        print(kWithReturn).lines,
        (QStringList{QStringLiteral("ปากกา 2"), QStringLiteral("คืนสินค้า -1 หมายเหตุ ชำรุด"), QStringLiteral("ดินสอ 3"),
                     QStringLiteral("ส่วนลดรวม 5.5"), QStringLiteral("ส่วนลด ดินสอ 5.5"), QStringLiteral("จบรายการ")}));
    EXPECT_EQ(print(kPlain).lines,
              (QStringList{QStringLiteral("ปากกา 2"), QStringLiteral("ดินสอ 3"), QStringLiteral("จบรายการ")}));
}

// Red pixels (as the page is drawn at 96 dpi) in the quantity box of each row.
QList<int> redPixelsPerRow(const QString& pdf, int rows)
{
    const QString png = QDir(test::scratchDir(QStringLiteral("conditions"))).filePath(QStringLiteral("page"));
    QProcess p;
    p.start(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-singlefile"), pdf, png});
    EXPECT_TRUE(p.waitForFinished(60000));
    const QImage page(png + QStringLiteral(".png"));
    EXPECT_FALSE(page.isNull());
    const auto px = [](double mm) { return int(mm / 25.4 * 96); };
    QList<int> red;
    for (int row = 0; row < rows; ++row) {
        int n = 0;
        for (int y = px(10 + 8 * row); y < px(18 + 8 * row); ++y)
            for (int x = px(10); x < px(90); ++x) {
                const QColor c = page.pixelColor(x, y);
                n += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            }
        red << n;
    }
    return red;
}

TEST(ReportConditions, ColourAndWeightFollowTheRow)
{
    const Printed withReturn = print(kWithReturn);
    const QList<int> red = redPixelsPerRow(withReturn.pdf, 3);
    EXPECT_EQ(red[0], 0);
    EXPECT_GT(red[1], 20) << "the returned quantity is not red";
    EXPECT_EQ(red[2], 0);
    const auto boldFaces = [](const QString& pdf) { return test::pdfFonts(pdf).filter(QStringLiteral("Bold")).size(); };
    EXPECT_GT(boldFaces(withReturn.pdf), 0) << test::pdfFonts(withReturn.pdf).join(u'\n').toStdString();
    EXPECT_EQ(boldFaces(print(kPlain).pdf), 0);
}

TEST(ReportConditions, AttributeExpressionErrorsNameObjectAndAttribute)
{
    TableDataset lines({QStringLiteral("name"), QStringLiteral("qty")}, {{QStringLiteral("ปากกา"), -1}});
    ReportContext context;
    context.addDataset(QStringLiteral("Lines"), &lines);
    const struct {
        const char* attributes;
        const char* message;
    } cases[] = {
        {R"(color="[&lt;Lines.&quot;name&quot;>]")", "text Q, color: \"ปากกา\" is no colour"},
        {R"(fill="[&lt;Lines.&quot;qty&quot;>]")", "text Q, fill: -1 is no colour"},
        {R"(visible="[&lt;Lines.&quot;nosuch&quot;> = 1]")", "text Q, visible: dataset Lines has no field"},
        {R"(bold="[&lt;Nowhere.&quot;x&quot;>]")", "text Q, bold: unknown dataset Nowhere"},
        {R"(visible="maybe")", "attribute visible must be true or false"},
        {R"(color="#12")", "attribute color is not a colour"},
    };
    for (const auto& c : cases) {
        const QString xml = QStringLiteral(R"(<report version="1">
  <masterData name="Line" dataset="Lines" height="8">
    <text name="Q" x="0" y="0" width="40" height="8" %1>[&lt;Lines."qty">]</text>
  </masterData>
</report>)")
                                .arg(QString::fromUtf8(c.attributes));
        try {
            test::preparePdf(xml, context);
            ADD_FAILURE() << "no error for " << c.attributes;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("test.xml:3:"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

// A number is a colour as the host suite stores one: blue × 65536 + green × 256 + red.
TEST(ReportConditions, FillFromAStoredColourNumber)
{
    TableDataset lines({QStringLiteral("name"), QStringLiteral("qty")}, {{QStringLiteral("x"), 0}});
    ReportContext context;
    context.addDataset(QStringLiteral("Lines"), &lines);
    const QString pdf = test::preparePdf(QStringLiteral(R"(<report version="1">
  <masterData name="Line" dataset="Lines" height="8">
    <rect x="0" y="0" width="80" height="8" lineWidth="0" fill="[255]"/>
  </masterData>
</report>)"),
                                         context);
    // The box is 80 × 8 mm, some 9,000 pixels.
    EXPECT_GT(redPixelsPerRow(pdf, 1)[0], 8000);
}

} // namespace
