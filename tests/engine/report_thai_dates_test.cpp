// Thai dates and digits as a reader of the PDF sees them: every case is one
// row of a data band, and pdftotext gives the lines back.
#include "report_readers.h"

#include "engine/data/dataset.h"
#include "services/base/error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace jrx;
using namespace jrx::report;

namespace {

struct DateCase {
    QDateTime when;
    const char* pattern;
    const char* shown;
};

QDateTime at(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, n, s), Qt::UTC);
}

const DateCase kDateCases[] = {
    // The pattern that used to repeat the day and the month as numbers.
    {at(2026, 12, 24), "dddd d mmmm yyyy", "พฤหัสบดี 24 ธันวาคม 2026"},
    {at(2026, 12, 12), "dd/mm/bbbb", "12/12/2569"},
    {at(2026, 12, 12), "d mmm bb", "12 ธ.ค. 69"},
    {at(2026, 3, 7), "'วันที่' d mmmm พ.ศ. bbbb", "วันที่ 7 มีนาคม พ.ศ. 2569"},
    {at(2026, 3, 7), "DD/MM/YY", "07/03/26"},
    // Leap days and the turn of the year.
    {at(2024, 2, 29), "ddd d mmm bbbb", "พฤ. 29 ก.พ. 2567"},
    {at(2100, 3, 1), "dddd d mmmm yyyy", "จันทร์ 1 มีนาคม 2100"},
    {at(2026, 12, 31, 23, 59), "d mmmm bbbb hh:nn", "31 ธันวาคม 2569 23:59"},
    {at(2026, 12, 31, 23, 59, 59), "dd/mm/bbbb h:n:s", "31/12/2569 23:59:59"},
    {at(2027, 1, 1), "dddd d mmmm bbbb hh:nn:ss", "ศุกร์ 1 มกราคม 2570 00:00:00"},
    {at(1, 1, 1), "dd/mm/yyyy bbbb", "01/01/0001 0544"},
    // Every day name, Sunday 20 December 2026 to Saturday 26 December.
    {at(2026, 12, 20), "dddd ddd", "อาทิตย์ อา."},
    {at(2026, 12, 21), "dddd ddd", "จันทร์ จ."},
    {at(2026, 12, 22), "dddd ddd", "อังคาร อ."},
    {at(2026, 12, 23), "dddd ddd", "พุธ พ."},
    {at(2026, 12, 24), "dddd ddd", "พฤหัสบดี พฤ."},
    {at(2026, 12, 25), "dddd ddd", "ศุกร์ ศ."},
    {at(2026, 12, 26), "dddd ddd", "เสาร์ ส."},
    // Every month name.
    {at(2026, 1, 1), "mmmm mmm", "มกราคม ม.ค."},
    {at(2026, 2, 1), "mmmm mmm", "กุมภาพันธ์ ก.พ."},
    {at(2026, 3, 1), "mmmm mmm", "มีนาคม มี.ค."},
    {at(2026, 4, 1), "mmmm mmm", "เมษายน เม.ย."},
    {at(2026, 5, 1), "mmmm mmm", "พฤษภาคม พ.ค."},
    {at(2026, 6, 1), "mmmm mmm", "มิถุนายน มิ.ย."},
    {at(2026, 7, 1), "mmmm mmm", "กรกฎาคม ก.ค."},
    {at(2026, 8, 1), "mmmm mmm", "สิงหาคม ส.ค."},
    {at(2026, 9, 1), "mmmm mmm", "กันยายน ก.ย."},
    {at(2026, 10, 1), "mmmm mmm", "ตุลาคม ต.ค."},
    {at(2026, 11, 1), "mmmm mmm", "พฤศจิกายน พ.ย."},
    {at(2026, 12, 1), "mmmm mmm", "ธันวาคม ธ.ค."},
};

QStringList pdfLines(const QString& pdf)
{
    QStringList lines = test::pdfText(pdf).split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString& l) { return l.trimmed().isEmpty() || l == QStringLiteral("\f"); });
    return lines;
}

TEST(ReportThaiDates, PatternsShowBuddhistYearsAndThaiNames)
{
    QList<QVariantList> rows;
    for (const DateCase& c : kDateCases)
        rows.append({c.when, QString::fromUtf8(c.pattern)});
    TableDataset cases({QStringLiteral("when"), QStringLiteral("pattern")}, rows);
    ReportContext context;
    context.addDataset(QStringLiteral("Cases"), &cases);
    const QString pdf = test::preparePdf(QStringLiteral(R"(<report version="1">
  <masterData name="Case" dataset="Cases" height="7">
    <text x="0" y="0" width="180" height="7" wrap="false">[FormatDateTime(&lt;Cases."pattern">, &lt;Cases."when">)]</text>
  </masterData>
</report>)"),
                                         context);
    const QStringList lines = pdfLines(pdf);
    ASSERT_EQ(lines.size(), std::size(kDateCases)) << lines.join(u'\n').toStdString();
    for (size_t i = 0; i < std::size(kDateCases); ++i)
        EXPECT_EQ(lines[int(i)], QString::fromUtf8(kDateCases[i].shown)) << "pattern " << kDateCases[i].pattern;
}

TEST(ReportThaiDates, ThaiDigitsForAnyNumberOrDate)
{
    TableDataset header({QStringLiteral("docdate"), QStringLiteral("total"), QStringLiteral("docno")},
                        {{at(2026, 12, 12, 9, 5), 1234.5, QStringLiteral("IV6912-0007")}});
    ReportContext context;
    context.addDataset(QStringLiteral("Header"), &header);
    const QString pdf = test::preparePdf(QStringLiteral(R"(<report version="1">
  <reportTitle height="60">
    <text x="0" y="0" width="150" height="7" format="dd/mm/bbbb" thaiDigits="true">[&lt;Header."docdate">]</text>
    <text x="0" y="10" width="150" height="7" format="#,##0.00" thaiDigits="true">ยอด 2 รายการ [&lt;Header."total">] บาท</text>
    <text x="0" y="20" width="150" height="7" thaiDigits="true">[&lt;Header."docno">]</text>
    <text x="0" y="30" width="150" height="7">[ThaiDigits(FormatDateTime('d mmmm bbbb hh:nn', &lt;Header."docdate">))]</text>
    <text x="0" y="40" width="150" height="7" format="#,##0.00">[&lt;Header."total">]</text>
  </reportTitle>
</report>)"),
                                         context);
    EXPECT_EQ(pdfLines(pdf),
              (QStringList{QStringLiteral("๑๒/๑๒/๒๕๖๙"),
                           // The object's own text keeps the digits it was written with.
                           QStringLiteral("ยอด 2 รายการ ๑,๒๓๔.๕๐ บาท"), QStringLiteral("IV๖๙๑๒-๐๐๐๗"),
                           QStringLiteral("๑๒ ธันวาคม ๒๕๖๙ ๐๙:๐๕"), QStringLiteral("1,234.50")}));
}

TEST(ReportThaiDates, UnknownPatternLetterIsAnErrorNamingTheObject)
{
    TableDataset header({QStringLiteral("docdate")}, {{at(2026, 12, 24)}});
    ReportContext context;
    context.addDataset(QStringLiteral("Header"), &header);
    const struct {
        const char* object; // the text object's attributes and content
        const char* named; // what the message quotes
    } cases[] = {
        {R"(name="D" format="dd/qq/yyyy">[&lt;Header."docdate">])", R"("qq")"},
        {R"(name="D" format="ddddd d">[&lt;Header."docdate">])", R"("ddddd")"},
        {R"(name="D" format="hhh">[&lt;Header."docdate">])", R"("hhh")"},
        {R"(name="D" format="yyyyy">[&lt;Header."docdate">])", R"("yyyyy")"},
        {R"(name="D">[FormatDateTime('dd/mm/yyyy am', &lt;Header."docdate">)])", R"("a")"},
        {R"(name="D">[FormatDateTime('d mmmmm', &lt;Header."docdate">)])", R"("mmmmm")"},
    };
    for (const auto& c : cases) {
        const QString xml = QStringLiteral(R"(<report version="1">
  <reportTitle height="20">
    <text x="0" y="0" width="150" height="7" %1</text>
  </reportTitle>
</report>)")
                                .arg(QString::fromUtf8(c.object));
        try {
            test::preparePdf(xml, context);
            ADD_FAILURE() << "no error for " << c.object;
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().contains(QRegularExpression(QStringLiteral("^test.xml:3:[0-9]+: text D: "))))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("knows no %1").arg(QString::fromUtf8(c.named))))
                << e.message().toStdString();
        }
    }
}

} // namespace
