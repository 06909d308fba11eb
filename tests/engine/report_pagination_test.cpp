// Pages as a reader gets them: totals carried from page to page, stretching
// text that goes on over as many pages as it needs without losing a line, and
// bands that cannot be printed named instead of cut.
#include "report_readers.h"

#include "engine/output/file_export.h"
#include "engine/text/text_layout.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

using namespace jrx;
using namespace jrx::report;

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

QStringList pagesOf(const QString& pdf)
{
    QStringList pages = test::pdfText(pdf).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QString withoutBlanks(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Twelve paragraphs that differ from the first word on, each several lines
// long at 12 points in 120 mm.
QStringList paragraphs(int count)
{
    static const char* const topics[] = {"การชำระเงิน", "การส่งสินค้า",  "การรับประกัน", "การคืนสินค้า",
                                         "ภาษีมูลค่าเพิ่ม", "ส่วนลดการค้า", "ค่าขนส่ง",     "การติดต่อ",
                                         "ข้อมูลลูกค้า",   "การยกเลิก",   "ใบกำกับภาษี",  "เงื่อนไขอื่น"};
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString topic = QString::fromUtf8(topics[i % 12]);
        QString p = QStringLiteral("ข้อ %1 เรื่อง%2 ").arg(i + 1).arg(topic);
        for (int k = 0; k < 5; ++k)
            p += QStringLiteral("รายละเอียดเกี่ยวกับ%1เป็นไปตามข้อตกลงที่ได้ทำไว้กับลูกค้าทุกประการ ").arg(topic);
        out << p.trimmed();
    }
    return out;
}

void savePagePng(const QString& pdf, int page, const QString& name)
{
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                       QString::number(page), QStringLiteral("-l"), QString::number(page),
                       QStringLiteral("-singlefile"), pdf, test::binaryDir() + u'/' + name});
}

// A 150 mm page with 10 mm margins and a 10 mm page footer: 120 mm of body.
const QString kPage = QStringLiteral(R"(<page width="148" height="150"/>
  <pageFooter height="10"><text name="Foot" width="120" height="10">ท้ายหน้า [Page#]</text></pageFooter>)");
const double kFooterTop = (150 - 10 - 10) * kPointsPerMm;

TEST(ReportPagination, CarriedForwardTotalsCountExactlyTheRowsPrintedSoFar)
{
    // Amounts that differ from row to row, so that a row counted on the wrong
    // page changes every total after it; rows of two heights, so that rows
    // move to the next page at places a fixed height would not show.
    QList<QVariantList> rows;
    for (int i = 1; i <= 40; ++i)
        rows.append(
            {i, i * 7 + (i % 3) * 100, i % 4 == 0 ? QStringLiteral("หมายเหตุยาวสองบรรทัด ").repeated(6) : QString()});
    TableDataset data({QStringLiteral("n"), QStringLiteral("amount"), QStringLiteral("memo")}, rows);
    ReportContext context;
    context.addDataset(QStringLiteral("Rows"), &data);
    const struct {
        const char* name;
        const char* band; // the data band's further attributes
        const char* memo; // the row's second object
    } cases[] = {
        {"fixed rows", "", ""},
        {"rows that stretch", "",
         R"(<text name="Memo" y="6" width="100" height="0" size="9" stretch="true">[&lt;Rows."memo"&gt;]</text>)"},
        {"a page for every row", R"(startNewPage="true")", ""},
    };
    for (const auto& c : cases) {
        const QString xml = QStringLiteral(R"(<report version="1">
  <page width="148" height="150"/>
  <pageHeader height="8" printOnFirstPage="false"><text name="Forward" width="120" height="8">ยอดยกมา [Sum(&lt;Rows."amount"&gt;, Row, 'report')]</text></pageHeader>
  <masterData name="Row" dataset="Rows" height="6" %1>
    <text name="Line" width="120" height="6">แถว [&lt;Rows."n"&gt;] จำนวน [&lt;Rows."amount"&gt;]</text>
    %2
  </masterData>
  <pageFooter height="8"><text name="Carried" width="120" height="8">ยอดยกไป [Sum(&lt;Rows."amount"&gt;, Row, 'report')] รายการ [Count(Row, 'report')] หน้านี้ [Sum(&lt;Rows."amount"&gt;, Row)]</text></pageFooter>
</report>)")
                                .arg(QString::fromUtf8(c.band), QString::fromUtf8(c.memo));
        const QString pdf = test::preparePdf(xml, context);
        const QStringList pages = pagesOf(pdf);
        ASSERT_GE(pages.size(), 3) << c.name;
        static const QRegularExpression rowLine(QStringLiteral("แถว (\\d+) จำนวน (\\d+)"));
        static const QRegularExpression footLine(QStringLiteral("ยอดยกไป (\\d+) รายการ (\\d+) หน้านี้ (\\d+)"));
        static const QRegularExpression headLine(QStringLiteral("ยอดยกมา (\\d+)"));
        qint64 printed = 0, count = 0, lastRow = 0;
        for (int p = 0; p < pages.size(); ++p) {
            qint64 pageSum = 0;
            for (auto it = rowLine.globalMatch(pages[p]); it.hasNext();) {
                const auto m = it.next();
                EXPECT_EQ(m.captured(1).toLongLong(), ++lastRow) << c.name << ": rows in order, none lost";
                pageSum += m.captured(2).toLongLong();
                ++count;
            }
            if (p > 0) {
                const auto head = headLine.match(pages[p]);
                ASSERT_TRUE(head.hasMatch()) << c.name << " page " << p + 1;
                EXPECT_EQ(head.captured(1).toLongLong(), printed) << c.name << ": brought forward to page " << p + 1;
            }
            printed += pageSum;
            const auto foot = footLine.match(pages[p]);
            ASSERT_TRUE(foot.hasMatch()) << c.name << " page " << p + 1;
            EXPECT_EQ(foot.captured(1).toLongLong(), printed) << c.name << ": carried from page " << p + 1;
            EXPECT_EQ(foot.captured(2).toLongLong(), count) << c.name << ": rows up to page " << p + 1;
            EXPECT_EQ(foot.captured(3).toLongLong(), pageSum) << c.name << ": page " << p + 1;
        }
        EXPECT_EQ(lastRow, 40) << c.name;
    }
}

TEST(ReportPagination, StretchingTextGoesOnOverPagesUnderTheRepeatedHeader)
{
    const QStringList paras = paragraphs(12);
    TableDataset one({QStringLiteral("text")}, {{paras.join(u'\n')}});
    ReportContext context;
    context.addDataset(QStringLiteral("Doc"), &one);
    const QString xml = QStringLiteral(R"(<report version="1">
  %1
  <masterData name="Body" dataset="Doc" height="6">
    <header height="8" repeat="true"><text name="Head" width="120" height="8" bold="true">เงื่อนไขการขาย</text></header>
    <text name="Terms" width="120" height="6" size="12" stretch="true" frame="left right" growWithBand="true">[&lt;Doc."text"&gt;]</text>
  </masterData>
</report>)")
                            .arg(kPage);
    const QString pdf = test::preparePdf(xml, context);
    const QStringList pages = pagesOf(pdf);
    ASSERT_GE(pages.size(), 4); // far taller than one page
    QString body;
    for (int p = 0; p < pages.size(); ++p) {
        QStringList lines = pages[p].split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.first(), QStringLiteral("เงื่อนไขการขาย")) << "page " << p + 1;
        EXPECT_EQ(lines.last(), QStringLiteral("ท้ายหน้า %1").arg(p + 1));
        body += lines.mid(1, lines.size() - 2).join(QString());
    }
    // Every paragraph, whole and in order; nothing twice.
    EXPECT_EQ(withoutBlanks(body), withoutBlanks(paras.join(QString())));
    for (const test::PdfWord& w : test::pdfWords(pdf)) {
        if (!w.text.startsWith(QStringLiteral("ท้ายหน้า")) && w.text != QString::number(w.page)) {
            EXPECT_LE(w.yMax, kFooterTop + 0.5)
                << w.text.toStdString() << " on page " << w.page << " runs over the footer";
        }
    }
    savePagePng(pdf, 2, QStringLiteral("report_split_page2"));
}

TEST(ReportPagination, LongParagraphsFillEveryPageButTheLast)
{
    // Six paragraphs of a little more than half a page each: kept whole they
    // would take six pages, each 40% empty.
    QList<QVariantList> rows;
    for (const QString& p : paragraphs(6))
        rows.append({p + u' ' + p.section(u' ', 2)});
    TableDataset data({QStringLiteral("text")}, rows);
    ReportContext context;
    context.addDataset(QStringLiteral("Paras"), &data);
    const QString xml = QStringLiteral(R"(<report version="1">
  %1
  <masterData name="Para" dataset="Paras" height="0">
    <text name="Para" width="120" height="0" size="12" stretch="true">[&lt;Paras."text"&gt;]</text>
  </masterData>
</report>)")
                            .arg(kPage);
    for (const QVariantList& r : rows) {
        TextItem alone;
        alone.text = r[0].toString();
        alone.font.size = 12;
        alone.box = QRectF(0, 0, 119 * kPointsPerMm, 10);
        const double height = TextLayouts::shared().height(alone) + 1 * kPointsPerMm;
        ASSERT_GT(height, 0.5 * 120 * kPointsPerMm) << "each paragraph takes more than half a page";
        ASSERT_LT(height, 0.8 * 120 * kPointsPerMm) << "and less than the whole of it";
    }
    const Document doc = prepare(test::templateFromText(xml), context);
    const QString pdf = test::scratchDir(QStringLiteral("paras")) + QStringLiteral("/paras.pdf");
    exportPdf(doc, pdf);
    const QStringList pages = pagesOf(pdf);
    ASSERT_LT(pages.size(), 6);
    QList<double> lowest(pages.size() + 1, 0.0);
    for (const test::PdfWord& w : test::pdfWords(pdf))
        if (!w.text.startsWith(QStringLiteral("ท้ายหน้า")) && w.text != QString::number(w.page))
            lowest[w.page] = std::max(lowest[w.page], w.yMax);
    for (int p = 1; p < pages.size(); ++p) {
        EXPECT_LE(lowest[p], kFooterTop + 0.5) << "page " << p;
        EXPECT_GT(lowest[p], kFooterTop - 2 * 12 * 1.6) << "page " << p << " ends more than a line above its footer";
    }
    QString body;
    for (const QString& page : pages)
        body += page.section(QStringLiteral("ท้ายหน้า"), 0, 0);
    QString expected;
    for (const QVariantList& r : rows)
        expected += r[0].toString();
    EXPECT_EQ(withoutBlanks(body), withoutBlanks(expected));
}

TEST(ReportPagination, ABandThatFitsNoPageIsAnErrorNamingIt)
{
    const struct {
        const char* band;
        const char* message;
    } cases[] = {
        // Taller than the body and nothing in it stretches.
        {R"(<reportTitle name="Letter" height="130"><text name="Big" width="120" height="130">ก</text></reportTitle>)",
         "band Letter: it is 130.0 mm tall and the page has room for 120.0 mm"},
        // It stretches, but a picture-like fixed object taller than a page heads it.
        {R"(<reportSummary name="Notes" height="125"><rect name="Box" width="120" height="125"/>
            <text name="Note" y="0" width="100" height="5" stretch="true">ข</text></reportSummary>)",
         "band Notes: it is 125.0 mm tall"},
        // An unnamed band by its kind (the message starts with its place).
        {R"(<reportSummary height="121"/>)", "band reportSummary: it is 121.0 mm tall"},
    };
    for (const auto& c : cases) {
        const QString xml = QStringLiteral("<report version=\"1\">%1%2</report>").arg(kPage, QString::fromUtf8(c.band));
        try {
            prepare(test::templateFromText(QString(xml).replace(u'\n', u' ')), ReportContext());
            ADD_FAILURE() << c.band << " gave no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("test.xml:1:"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
    // The same band a little shorter than the body prints, on a page of its own.
    const QString fits = QStringLiteral(
                             "<report version=\"1\">%1<reportTitle height=\"5\"/><reportSummary "
                             "name=\"Notes\" height=\"118\"><text width=\"100\" height=\"5\">ค</text>"
                             "</reportSummary></report>")
                             .arg(QString(kPage).replace(u'\n', u' '));
    EXPECT_EQ(prepare(test::templateFromText(fits), ReportContext()).pages.size(), 2u);
}

} // namespace
