// One document as several copies in one PDF, as a reader sees it: page
// counts from pdfinfo and each page's text from pdftotext.
#include "report_readers.h"

#include "engine/data/dataset.h"
#include "services/base/error.h"

#include <gtest/gtest.h>

using namespace jrx;
using namespace jrx::report;

namespace {

// Twelve rows of 30 mm: eight fit under the header of a page, so every copy
// takes two pages.
QString copiesTemplate(const QString& copies)
{
    return QStringLiteral(R"(<report version="1">
  %1
  <pageHeader height="10">
    <text x="0" y="0" width="100" height="10">[CopyCaption#]</text>
  </pageHeader>
  <masterData name="Row" dataset="Rows" height="30">
    <text x="0" y="0" width="100" height="8">แถว [&lt;Rows."n">]</text>
  </masterData>
  <reportSummary height="10">
    <text x="0" y="0" width="100" height="8">รวม [Sum(&lt;Rows."n">, Row)]</text>
  </reportSummary>
  <pageFooter height="10">
    <text x="0" y="0" width="100" height="8">ชุดที่ [Copy#] หน้า [Page#]/[TotalPages#]</text>
  </pageFooter>
</report>)")
        .arg(copies);
}

struct Rows {
    TableDataset rows{{QStringLiteral("n")}, [] {
                          QList<QVariantList> r;
                          for (int n = 1; n <= 12; ++n)
                              r.append(QVariantList{n});
                          return r;
                      }()};
    ReportContext context;
    Rows() { context.addDataset(QStringLiteral("Rows"), &rows); }
};

QStringList pageTexts(const QString& pdf)
{
    QStringList pages = test::pdfText(pdf).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

TEST(ReportCopies, EachCopyIsTheWholeDocumentNumberedFromPageOne)
{
    Rows data;
    const QString pdf = test::preparePdf(
        copiesTemplate(QStringLiteral(R"(<copies><copy caption="ต้นฉบับ"/><copy caption="สำเนา"/></copies>)")),
        data.context);
    EXPECT_EQ(test::pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("4"));
    const QStringList pages = pageTexts(pdf);
    ASSERT_EQ(pages.size(), 4);
    const struct {
        const char* caption;
        const char* footer;
        const char *first, *last; // rows on the page
    } expected[] = {{"ต้นฉบับ", "ชุดที่ 1 หน้า 1/2", "แถว 1", "แถว 8"},
                    {"ต้นฉบับ", "ชุดที่ 1 หน้า 2/2", "แถว 9", "แถว 12"},
                    {"สำเนา", "ชุดที่ 2 หน้า 1/2", "แถว 1", "แถว 8"},
                    {"สำเนา", "ชุดที่ 2 หน้า 2/2", "แถว 9", "แถว 12"}};
    for (int i = 0; i < 4; ++i) {
        const QStringList lines = pages[i].split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 3) << pages[i].toStdString();
        EXPECT_EQ(lines.first(), QString::fromUtf8(expected[i].caption)) << "page " << i + 1;
        EXPECT_EQ(lines.last(), QString::fromUtf8(expected[i].footer)) << "page " << i + 1;
        EXPECT_EQ(lines[1], QString::fromUtf8(expected[i].first)) << "page " << i + 1;
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected[i].last))) << "page " << i + 1;
    }
    // Totals start again with each copy.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("รวม 78\n"))) << pages[1].toStdString();
    EXPECT_TRUE(pages[3].contains(QStringLiteral("รวม 78\n"))) << pages[3].toStdString();
}

TEST(ReportCopies, WithoutCopiesTheDocumentPrintsOnceWithAnEmptyCaption)
{
    Rows data;
    const QString pdf = test::preparePdf(copiesTemplate(QString()), data.context);
    const QStringList pages = pageTexts(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].startsWith(QStringLiteral("แถว 1\n"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].endsWith(QStringLiteral("ชุดที่ 1 หน้า 2/2\n"))) << pages[1].toStdString();
}

TEST(ReportCopies, CopiesElementMustListCopies)
{
    Rows data;
    const char* const wrong[] = {"<copies/>", R"(<copies><copy caption="ต้นฉบับ"/></copies><copies><copy/></copies>)",
                                 R"(<copies><copy name="x"/></copies>)", R"(<copies><page/></copies>)"};
    for (const char* copies : wrong)
        EXPECT_THROW(test::preparePdf(copiesTemplate(QString::fromUtf8(copies)), data.context), Error) << copies;
}

} // namespace
