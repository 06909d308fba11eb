// What a designer writes and what the reader gets: a literal "[", text that
// shrinks into its box, text cut at its box told in the log, and the page's
// sides as written.
#include "report_readers.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

using namespace jrx;
using namespace jrx::report;

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;

// The report engine's warnings while it is alive.
class ReportWarnings {
public:
    ReportWarnings()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& msg) {
            if (type == QtWarningMsg && context.category && QLatin1String(context.category) == "jrx.report")
                s_lines->append(msg);
        });
    }
    ~ReportWarnings()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

TEST(ReportTextRules, DoubledBracketIsABracketOfTheText)
{
    TableDataset row({QStringLiteral("code")}, {{QStringLiteral("A7")}});
    ReportContext context;
    context.addDataset(QStringLiteral("Item"), &row);
    const struct {
        const char* written;
        const char* shown;
    } cases[] = {
        {"[[หมายเหตุ]", "[หมายเหตุ]"},
        {"รหัส [[[&lt;Item.\"code\"&gt;]]", "รหัส [A7]"},
        {"[[[[ [1 + 1] ]]", "[[ 2 ]]"},
        {"ราคา [[บาท] [2 * 3]", "ราคา [บาท] 6"},
    };
    for (const auto& c : cases) {
        const QString xml =
            QStringLiteral(
                R"(<report version="1"><reportTitle height="10"><text width="150" height="10">%1</text></reportTitle></report>)")
                .arg(QString::fromUtf8(c.written));
        EXPECT_EQ(test::pdfText(test::preparePdf(xml, context)).trimmed(), QString::fromUtf8(c.shown)) << c.written;
    }
    // A single "[" still opens an expression.
    const QString unclosed = QStringLiteral(
        R"(<report version="1"><reportTitle height="10"><text name="Note" width="150" height="10">[[ok] [not closed</text></reportTitle></report>)");
    try {
        prepare(test::templateFromText(unclosed), context);
        ADD_FAILURE() << "an unclosed [ gave no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("text Note: \"[\" is not closed with \"]\"")))
            << e.message().toStdString();
    }
}

TEST(ReportTextRules, ShrinkingTextFitsItsBoxAndCutTextIsLoggedOncePerObject)
{
    // Three rows print the same title that does not fit its box at 16 points.
    TableDataset rows({QStringLiteral("n")}, {{1}, {2}, {3}});
    ReportContext context;
    context.addDataset(QStringLiteral("Rows"), &rows);
    const QString title = QStringLiteral("ใบกำกับภาษี/ใบเสร็จรับเงิน");
    const QRectF box(10 * kPointsPerMm, 10 * kPointsPerMm, 40 * kPointsPerMm, 9 * kPointsPerMm); // on the page
    for (const bool shrink : {true, false}) {
        const QString xml = QStringLiteral(R"(<report version="1">
  <masterData name="Row" dataset="Rows" height="30">
    <text name="Title" x="0" y="0" width="40" height="9" size="16" bold="true" shrink="%1">%2</text>
  </masterData>
</report>)")
                                .arg(shrink ? QStringLiteral("true") : QStringLiteral("false"), title);
        ReportWarnings warnings;
        const QString pdf = test::preparePdf(xml, context);
        QString firstRow;
        bool outside = false;
        for (const test::PdfWord& w : test::pdfWords(pdf)) {
            if (w.yMin > box.top() + 25 * kPointsPerMm)
                continue; // the next rows, 30 mm apart
            firstRow += w.text;
            const QPointF centre((w.xMin + w.xMax) / 2, (w.yMin + w.yMax) / 2);
            outside |= !box.contains(centre);
        }
        if (shrink) {
            EXPECT_EQ(firstRow, title);
            EXPECT_FALSE(outside);
            EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(u'\n').toStdString();
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                               QStringLiteral("-singlefile"), pdf,
                               test::binaryDir() + QStringLiteral("/report_shrink")});
        } else {
            // The reader gets the first line only; the designer is told.
            EXPECT_EQ(firstRow, QStringLiteral("ใบกำกับภาษี/"));
            ASSERT_EQ(warnings.lines().size(), 1) << warnings.lines().join(u'\n').toStdString();
            EXPECT_TRUE(warnings.lines()[0].startsWith(QStringLiteral("test.xml:3:")))
                << warnings.lines()[0].toStdString();
            EXPECT_TRUE(warnings.lines()[0].contains(QStringLiteral("text Title: the text does not fit its box")))
                << warnings.lines()[0].toStdString();
            EXPECT_TRUE(warnings.lines()[0].contains(title)) << warnings.lines()[0].toStdString();
        }
    }
}

TEST(ReportTextRules, PageSidesAsWrittenUnlessAnOrientationOrdersThem)
{
    const struct {
        const char* page;
        const char* size; // as pdfinfo gives it, points
    } cases[] = {
        {R"(width="297" height="210")", "841.89 x 595.276"},
        {R"(width="297" height="210" orientation="portrait")", "595.276 x 841.89"},
        {R"(width="210" height="297" orientation="landscape")", "841.89 x 595.276"},
        {R"(width="210" height="297")", "595.276 x 841.89"},
        {R"(width="148" height="210" orientation="portrait")", "419.528 x 595.276"},
    };
    for (const auto& c : cases) {
        const QString xml = QStringLiteral(R"(<report version="1"><page %1/><reportTitle height="5"/></report>)")
                                .arg(QString::fromUtf8(c.page));
        const QString size = test::pdfInfo(test::preparePdf(xml, ReportContext()), QStringLiteral("Page size"));
        EXPECT_TRUE(size.startsWith(QString::fromUtf8(c.size))) << c.page << ": " << size.toStdString();
    }
}

} // namespace
