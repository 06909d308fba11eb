// Expressions as a template author writes them, evaluated by a real
// preparation of a one-object template.
#include "report_readers.h"

#include "platform/report/dataset.h"

#include <gtest/gtest.h>

using namespace jrx;
using namespace jrx::report;

namespace {

// Makes the expression the whole content of one text object on the third line of the template.
// Escaping lets an author's <Lines."qty"> pass through the XML unchanged. Both values go in with a
// single call of arg, so a %2 inside an expression would not be replaced by the format.
QString probeTemplate(const QString& expression, const QString& format = {})
{
    return QStringLiteral(R"(<report version="1">
  <reportTitle height="20">
    <text name="Probe" x="0" y="0" width="150" height="10" format="%2">[%1]</text>
  </reportTitle>
</report>)")
        .arg(expression.toHtmlEscaped(), format);
}

struct Fixture {
    // The probe stands in the report title, outside any data band, so field references read the
    // first row: a quantity of 2.
    TableDataset lines{{QStringLiteral("qty"), QStringLiteral("Name")},
                       {{2, QStringLiteral("ปากกา")}, {5, QStringLiteral("ดินสอ")}}};
    ReportContext context;
    QStringList calls;

    Fixture()
    {
        context.addDataset(QStringLiteral("Lines"), &lines);
        // A variable's value is itself an expression, which is why the text carries its own
        // quotes. Twice is worked out from the field, 2 * 2 = 4, so Twice + 1 gives 5.
        context.setVariable(QStringLiteral("DOCNO"), QStringLiteral("'SO6401001'"));
        context.setVariable(QStringLiteral("Twice"), QStringLiteral("<Lines.\"qty\"> * 2"));
        context.addFunction(QStringLiteral("Function Tell_Real_Thai(N : Real; Dec : Byte) : String"));
        // Logs each call with the values and their types, then returns a fixed text. The lambda
        // holds this, so a Fixture must stay where it was built. It reads two arguments without
        // looking at the count, which the declaration above guarantees: a call with one argument
        // is refused before it gets here.
        context.setFunctionCallback([this](const QString& name, const QVariantList& args) -> QVariant {
            calls << QStringLiteral("%1(%2:%3,%4:%5)")
                         .arg(name, args[0].toString(), args[0].typeName(), args[1].toString(), args[1].typeName());
            return QStringLiteral("หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์");
        });
    }

    // Prepares a fresh document for the expression and returns the first text on its first page.
    // Errors are passed on to the test; the marker at the end makes a missing text object visible
    // in a failed comparison.
    QString shown(const QString& expression, const QString& format = {})
    {
        const Document doc = prepare(test::templateFromText(probeTemplate(expression, format)), context);
        for (const PageItem& item : doc.pages.at(0).items)
            if (const auto* text = std::get_if<TextItem>(&item))
                return text->text;
        return QStringLiteral("<no text>");
    }
};

struct Case {
    const char* expression;
    const char* shown;
    const char* format = "";
};

TEST(ReportExpression, EvaluatesAsWritten)
{
    const Case cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 div 2", "3"},
        {"7 mod 2", "1"},
        {"7 / 2", "3.5"},
        {"-3 + 1", "-2"},
        {"'it''s' + ' ok'", "it's ok"},
        {"'Page ' + 2", "Page 2"},
        {"1 < 2 and not (3 = 4)", "True"},
        {"(1 > 2) or ('a' <> 'a')", "False"},
        {"DOCNO", "SO6401001"},
        {"docno", "SO6401001"},
        {"<DocNo>", "SO6401001"},
        {"Twice + 1", "5"},
        {"<Lines.\"QTY\"> * 10", "20"},
        {"<lines.\"name\">", "ปากกา"},
        {"IIF(<Lines.\"qty\"> > 1, 'many', 'one')", "many"},
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"UpperCase(Trim('  abc '))", "ABC"},
        {"Length('ไทย')", "3"},
        {"'ก' + Chr(10) + Chr(3591)", "ก\nง"},
        {"FormatFloat('#,##0.00', 1234.5)", "1,234.50"},
        {"FormatFloat('#,##0.00', -1234567.891)", "-1,234,567.89"},
        {"FormatFloat('#,##0.##', 1000)", "1,000"},
        {"FormatFloat('0.00;(0.00);-', 0)", "-"},
        {"FormatFloat('0.00;(0.00)', -2.5)", "(2.50)"},
        {"FormatFloat('#,##0.00 บาท', 99)", "99.00 บาท"},
        {"1234.5", "1,234.50", "#,##0.00"},
        {"Round(2.5)", "3"},
        {"Round(2.345, 2)", "2.35"},
        {"Trunc(-2.7) + Trunc(9.2e18)", "9199999999999999998"},
        {"๑๒ + 1", "13"}, // Thai digits read as the number they spell
        {"๑.๕ * 2", "3"},
        {"๑e๓ - 1", "999"},
        {"๙๙๙๙๙๙๙๙๙๙๙๙๙๙๙๙๙๙๙๙ / ๙", "1.11111111111111E19"},
        {"StrToFloat('1.25') * 4", "5"},
        {"FormatDateTime('dd/mm/yyyy', StrToFloat('45292'))", "01/01/2024"},
    };
    Fixture f;
    for (const Case& c : cases)
        EXPECT_EQ(f.shown(QString::fromUtf8(c.expression), QString::fromUtf8(c.format)), QString::fromUtf8(c.shown))
            << c.expression;
}

TEST(ReportExpression, HostFunctionGetsUpperCasedNameAndDeclaredTypes)
{
    Fixture f;
    EXPECT_EQ(f.shown(QStringLiteral("Tell_Real_Thai(1234.5, 2)")), QStringLiteral("หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์"));
    EXPECT_EQ(f.shown(QStringLiteral("tell_real_THAI(<Lines.\"qty\">, '2')")),
              QStringLiteral("หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์"));
    // The declaration decides the types: the whole number 2 arrives as a double for N : Real, and
    // the text '2' as a whole number for Dec : Byte. The list also shows one call for each
    // preparation.
    EXPECT_EQ(f.calls,
              QStringList({QStringLiteral("TELL_REAL_THAI(1234.5:double,2:qlonglong)"),
                           QStringLiteral("TELL_REAL_THAI(2:double,2:qlonglong)")}));
}

TEST(ReportExpression, BadInputNamesObjectAndPosition)
{
    const struct {
        const char* expression;
        const char* message;
    } cases[] = {
        {"1 / 0", "division by zero"},
        {"5 mod 0", "division by zero"},
        {"1 +", "value expected but end of expression found at character 4"},
        {"Nope(1)", "unknown function NOPE"},
        {"Tell_Real_Thai(1)", "Tell_Real_Thai takes 2 argument(s), 1 given"},
        {"<Missing.\"x\">", "unknown dataset Missing"},
        {"<Lines.\"nofield\">", "dataset Lines has no field \"nofield\""},
        {"UnknownVar", "unknown variable UNKNOWNVAR"},
        {"'abc", "not closed"},
        {"TotalPages# * 2", "TotalPages# can only be shown"},
        {"'a' * 2", "text cannot be used with *"},
        {"Copy('a')", "Copy takes 3 argument(s), 1 given"},
        {"Sum(1)", "SUM needs the data band"},
        {"Chr(0)", "Chr takes a character code, not 0"},
        {"2 * 1e400", "the number 1e400 is out of range at character 5"},
        {"Round(StrToFloat('NaN'), 2)", "NAN is not a number that can be written"},
        {"FormatFloat('0.0x0', 1.25)", "has text between its digits"},
        {"Trunc(1e20)", "1E20 is too large for a whole number"}, // never a made-up 0
        {"99999999999999999999 div 7", "1E20 is too large for a whole number"},
    };
    for (const auto& c : cases) {
        Fixture f;
        try {
            f.shown(QString::fromUtf8(c.expression));
            ADD_FAILURE() << c.expression << " gave no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("test.xml:3:"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("text Probe: "))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST(ReportExpression, NullDatasetIsNoDataset)
{
    Fixture f;
    // The name differs from the Fixture's "Lines" in letter case alone and still refers to the
    // same dataset, so the null replaces the table and the field can no longer be read.
    f.context.addDataset(QStringLiteral("LINES"), nullptr);
    EXPECT_THROW(f.shown(QStringLiteral("<Lines.\"qty\">")), Error);
}

TEST(ReportExpression, VariableReferringToItselfIsAnError)
{
    Fixture f;
    // The value is an expression that needs the variable itself. Without a check, working it out
    // would never come to an end, so it has to stop with an error naming the variable in upper
    // case.
    f.context.setVariable(QStringLiteral("Loop"), QStringLiteral("Loop + 1"));
    try {
        f.shown(QStringLiteral("Loop"));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("variable LOOP refers to itself")))
            << e.message().toStdString();
    }
}

} // namespace
