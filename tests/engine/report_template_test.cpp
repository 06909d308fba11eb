// Loading templates: what a broken file says, and that malformed input of
// any kind ends in an error, never a crash.
#include "report_readers.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>

using namespace jrx;
using namespace jrx::report;

namespace {

QString errorOf(const QString& xml)
{
    try {
        Template::fromXml(xml.toUtf8(), QStringLiteral("bad.xml"));
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST(ReportTemplate, BrokenFilesNameFileLineAndColumn)
{
    const struct {
        const char* xml;
        const char* message;
    } cases[] = {
        {"", "bad.xml:1:0: "},
        {"<report version=\"1\">\n  <pageHeader height=\"10\">\n</report>", "bad.xml:3:"},
        {"<form/>", "bad.xml:1:7: the root element must be <report>, not <form>"},
        {"<report version=\"2\"/>", "unsupported template version \"2\""},
        {"<report version=\"1\" units=\"inch\"/>", "units must be \"mm\""},
        {"<report version=\"1\">\n<pageHeader heigth=\"10\"/>\n</report>",
         "bad.xml:2:25: <pageHeader> has no attribute heigth"},
        {"<report version=\"1\"><pageHeader height=\"tall\"/></report>", "attribute height must be a number"},
        {"<report version=\"1\"><pageHeader/><pageHeader/></report>", "<pageHeader> may appear only once here"},
        {"<report version=\"1\"><masterData name=\"M\" height=\"5\"/></report>", "<masterData> needs a dataset"},
        {"<report version=\"1\"><masterData dataset=\"D\"/></report>", "<masterData> needs a name"},
        {"<report version=\"1\"><reportTitle><table/></reportTitle></report>", "unexpected element <table>"},
        {"<report version=\"1\"><reportTitle><text align=\"middle\"/></reportTitle></report>",
         "attribute align must be one of left, center, right, justify, not \"middle\""},
        {"<report version=\"1\"><reportTitle><text color=\"greenish\"/></reportTitle></report>",
         "attribute color is not a colour"},
        {"<report version=\"1\"><reportTitle><picture/></reportTitle></report>",
         "<picture> needs either file or field"},
        {"<report version=\"1\"><queries><query name=\"Q\"/></queries></report>", "query Q has no <sql>"},
        {"<report version=\"1\"><page marginLeft=\"150\" marginRight=\"100\"/></report>", "the margins leave no room"},
        {"<report version=\"1\">stray</report>", "unexpected text \"stray\""},
        {"<report version=\"1\"/><report version=\"1\"/>", "bad.xml:1:"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(errorOf(QString::fromUtf8(c.xml)).contains(QString::fromUtf8(c.message)))
            << c.xml << "\n  gave: " << errorOf(QString::fromUtf8(c.xml)).toStdString();
}

TEST(ReportTemplate, MissingFileIsTheEmptyReportAndUnreadableFileAnError)
{
    const QString dir = test::scratchDir(QStringLiteral("load"));
    EXPECT_TRUE(Template::load(dir + QStringLiteral("/nothing.xml")).isEmpty());
    EXPECT_TRUE(Template::load(QString()).isEmpty());

    const QString broken = dir + QStringLiteral("/broken.xml");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report version=\"1\">\n<oops>");
    f.close();
    try {
        Template::load(broken);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(broken + QStringLiteral(":2:"))) << e.message().toStdString();
    }
}

TEST(ReportTemplate, ShippedSalesOrderLoads)
{
    const Template t = Template::load(test::sourceDir() + QStringLiteral("/templates/sales_order.xml"));
    ASSERT_FALSE(t.isEmpty());
    EXPECT_EQ(t.model().queries.size(), 2u);
    EXPECT_EQ(t.model().page.width, 210);
    EXPECT_EQ(t.model().page.height, 297);
}

// Templates and expressions cut, spliced and mutated at random: each must
// either prepare or raise jrx::Error. A crash, a hang or another exception
// fails the test (and the sanitizer build catches memory faults).
TEST(ReportTemplate, MalformedInputGivesErrorsNotCrashes)
{
    QFile shipped(test::sourceDir() + QStringLiteral("/templates/sales_order.xml"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray seed = shipped.readAll();
    const QByteArray alphabet("<>\"'[]()=+-*/.,;:#&0123456789abcdefABCDEF \n\t\xe0\xb8\x81");
    QRandomGenerator random(20261222); // fixed, so a failure repeats
    int errors = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray xml = seed;
        const int edits = 1 + int(random.bounded(4));
        for (int e = 0; e < edits; ++e) {
            const int at = int(random.bounded(xml.size()));
            switch (random.bounded(3)) {
            case 0:
                xml.remove(at, int(random.bounded(20)));
                break;
            case 1:
                xml.insert(at, alphabet[int(random.bounded(alphabet.size()))]);
                break;
            default:
                xml[at] = alphabet[int(random.bounded(alphabet.size()))];
                break;
            }
        }
        try {
            const Template t = Template::fromXml(xml, QStringLiteral("fuzz.xml"));
            prepare(t, ReportContext());
        } catch (const Error&) {
            ++errors;
        }
    }
    EXPECT_GT(errors, 0);

    const char* const expressions[] = {"",
                                       "(",
                                       ")",
                                       "1 +",
                                       "'",
                                       "''''",
                                       "<",
                                       "<A.",
                                       "<A.\"",
                                       "<A.\"x\"",
                                       "<>",
                                       "[",
                                       "]",
                                       "Sum(",
                                       "Sum(1,,)",
                                       "IIF(1)",
                                       "1 div",
                                       "not",
                                       "- - -",
                                       "((((((1",
                                       "1e",
                                       "1e+",
                                       "9999999999999999999999 * 99999999999",
                                       "Copy('x', -5, 99999999999)",
                                       "FormatFloat('#,##0.00;;;', 1)",
                                       "FormatFloat(';', -1)",
                                       "Round(1, 99999)",
                                       "-9223372036854775807 - 1",
                                       "(-9223372036854775807 - 1) div -1",
                                       "Abs(-9223372036854775807 - 1)",
                                       "StrToInt('9e99')",
                                       "FormatDateTime('dd', 1e300)",
                                       "DateToStr(-1e300)",
                                       "StrToFloat('1e308') * 10 + Date",
                                       "Count(Nope)",
                                       "Sum(1, Nope, 'week')",
                                       "TotalPages# + 1 * TotalPages#"};
    for (const char* expression : expressions) {
        const QString xml = QStringLiteral(
                                "<report version=\"1\"><reportTitle height=\"10\"><text width=\"50\" "
                                "height=\"5\">[%1]</text></reportTitle></report>")
                                .arg(QString::fromUtf8(expression).toHtmlEscaped());
        try {
            prepare(Template::fromXml(xml.toUtf8(), QStringLiteral("e.xml")), ReportContext());
        } catch (const Error&) {
        }
    }
}

TEST(ReportTemplate, PathologicalNestingIsRefusedNotRecursedInto)
{
    QString nested;
    for (int i = 0; i < 5000; ++i)
        nested += QStringLiteral("<detailData name=\"D%1\" dataset=\"X\">").arg(i);
    EXPECT_TRUE(errorOf(QStringLiteral("<report version=\"1\"><masterData name=\"M\" dataset=\"X\">") + nested)
                    .contains(QStringLiteral("data bands nest more than 16 deep")));

    const struct {
        QString expression;
        const char* message;
    } expressions[] = {
        {QString(100000, u'(') + u'1', "expression nested too deeply"},
        {QString(100000, u'-') + u'1', "expression nested too deeply"},
        {QStringLiteral("not ").repeated(100000) + u'1', "expression nested too deeply"},
    };
    for (const auto& e : expressions) {
        const QString xml = QStringLiteral(
                                "<report version=\"1\"><reportTitle height=\"10\"><text width=\"50\" "
                                "height=\"5\">[%1]</text></reportTitle></report>")
                                .arg(e.expression);
        try {
            prepare(Template::fromXml(xml.toUtf8(), QStringLiteral("deep.xml")), ReportContext());
            ADD_FAILURE() << "no error";
        } catch (const Error& err) {
            EXPECT_TRUE(err.message().contains(QString::fromUtf8(e.message))) << err.message().left(200).toStdString();
        }
    }
}

} // namespace
