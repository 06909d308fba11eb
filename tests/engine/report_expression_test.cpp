// Expressions as a template author writes them, evaluated by a real
// preparation of a one-object template.
#include "report_readers.h"

#include "engine/data/dataset.h"
#include "engine/expression/expression.h"

#include <gtest/gtest.h>

using namespace jrx;
using namespace jrx::report;

namespace {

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
    TableDataset lines{{QStringLiteral("qty"), QStringLiteral("Name")},
                       {{2, QStringLiteral("ปากกา")}, {5, QStringLiteral("ดินสอ")}}};
    ReportContext context;
    QStringList calls;

    Fixture()
    {
        context.addDataset(QStringLiteral("Lines"), &lines);
        context.setVariable(QStringLiteral("DOCNO"), QStringLiteral("'SO6401001'"));
        context.setVariable(QStringLiteral("Twice"), QStringLiteral("<Lines.\"qty\"> * 2"));
        context.addFunction(QStringLiteral("Function Tell_Real_Thai(N : Real; Dec : Byte) : String"));
        context.setFunctionCallback([this](const QString& name, const QVariantList& args) -> QVariant {
            calls << QStringLiteral("%1(%2:%3,%4:%5)")
                         .arg(name, args[0].toString(), args[0].typeName(), args[1].toString(), args[1].typeName());
            return QStringLiteral("หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์");
        });
    }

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
        // Each comparison on less, equal and greater.
        {"'' + (1 = 2) + (2 = 2) + (3 = 2)", "FalseTrueFalse"},
        {"'' + (1 <> 2) + (2 <> 2) + (3 <> 2)", "TrueFalseTrue"},
        {"'' + (1 < 2) + (2 < 2) + (3 < 2)", "TrueFalseFalse"},
        {"'' + (1 > 2) + (2 > 2) + (3 > 2)", "FalseFalseTrue"},
        {"'' + (1 <= 2) + (2 <= 2) + (3 <= 2)", "TrueTrueFalse"},
        {"'' + (1 >= 2) + (2 >= 2) + (3 >= 2)", "FalseTrueTrue"},
        {"'' + ('a' < 'b') + ('b' >= 'b') + ('c' <= 'b')", "TrueTrueFalse"},
        {"'' + (1 < 2 or 1 > 2) + (1 < 2 and 1 > 2) + (not (1 > 2))", "TrueFalseTrue"},
        {"-7 div 2 * 2 + 7 mod 3 - +1", "-6"},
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
        {"'a' div 2", "text cannot be used with DIV"},
        {"-'a'", "text cannot be used with -"},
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

// The language's functions with the argument counts a template author is
// told; a count outside them is refused where the call stands.
TEST(ReportExpression, EveryLanguageFunctionRefusesTooFewAndTooManyArgumentsAtTheCall)
{
    const struct {
        const char* written;
        int minArgs, maxArgs;
        const char* refusal; // empty: "<written> takes <count> argument(s), <given> given"
    } functions[] = {
        {"IIF", 3, 3, ""},
        {"FormatFloat", 2, 2, ""},
        {"formatdatetime", 2, 2, ""},
        {"DateToStr", 1, 1, ""},
        {"PromptPayQR", 1, 2, ""},
        {"ThaiDigits", 1, 1, ""},
        {"Trim", 1, 1, ""},
        {"UpperCase", 1, 1, ""},
        {"LowerCase", 1, 1, ""},
        {"Length", 1, 1, ""},
        {"Pos", 2, 2, ""},
        {"Copy", 3, 3, ""},
        {"Chr", 1, 1, ""},
        {"IntToStr", 1, 1, ""},
        {"FloatToStr", 1, 1, ""},
        {"StrToInt", 1, 1, ""},
        {"StrToFloat", 1, 1, ""},
        {"Round", 1, 2, ""},
        {"Trunc", 1, 1, ""},
        {"ABS", 1, 1, ""},
        {"Sum", 1, 3, "SUM takes a value, a band and an optional reset: SUM(value, Band[, 'page'])"},
        {"avg", 1, 3, "AVG takes a value, a band and an optional reset: AVG(value, Band[, 'page'])"},
        {"Min", 1, 3, "MIN takes a value, a band and an optional reset: MIN(value, Band[, 'page'])"},
        {"Max", 1, 3, "MAX takes a value, a band and an optional reset: MAX(value, Band[, 'page'])"},
        {"Count", 0, 2, "COUNT takes a band and an optional reset: Count(Band[, 'page'])"},
    };
    const QString prefix = QStringLiteral("'x' + ");
    auto callWith = [&](const char* written, int given) {
        QStringList args;
        for (int i = 0; i < given; ++i)
            args << QStringLiteral("1");
        return prefix + QString::fromUtf8(written) + u'(' + args.join(QStringLiteral(", ")) + u')';
    };
    QSet<QString> listed;
    for (const auto& f : functions) {
        const QString name = QString::fromUtf8(f.written);
        listed.insert(name.toUpper());
        const LanguageFunction* entry = findLanguageFunction(name.toUpper());
        ASSERT_NE(entry, nullptr) << f.written;
        for (int given = f.minArgs; given <= f.maxArgs; ++given) {
            const Expression e = Expression::parse(callWith(f.written, given));
            const ExprNode& call = *e.root().args[1];
            EXPECT_EQ(call.function, entry) << f.written << " with " << given;
            EXPECT_EQ(call.type, entry->isAggregate() ? ExprNode::Type::Aggregate : ExprNode::Type::Builtin);
        }
        for (const int given : {f.minArgs - 1, f.maxArgs + 1}) {
            if (given < 0)
                continue;
            const QString text = callWith(f.written, given);
            const QString count = f.minArgs == f.maxArgs ? QString::number(f.minArgs)
                                                         : QStringLiteral("%1 to %2").arg(f.minArgs).arg(f.maxArgs);
            const QString refusal = *f.refusal
                ? QString::fromUtf8(f.refusal)
                : QStringLiteral("%1 takes %2 argument(s), %3 given").arg(name, count).arg(given);
            try {
                Expression::parse(text);
                ADD_FAILURE() << text.toStdString() << " was taken";
            } catch (const ExpressionError& err) {
                EXPECT_EQ(err.message(), refusal) << text.toStdString();
                EXPECT_EQ(err.offset(), prefix.size()) << text.toStdString();
            }
        }
    }
    // A function the language gains is told to authors with its counts here.
    for (const LanguageFunction& f : languageFunctions())
        EXPECT_TRUE(listed.contains(QLatin1String(f.name))) << f.name << " is not listed above";
}

// Only ASCII letters fold: the dotless i and the long s, whose capitals are
// I and S, name no function of the language.
TEST(ReportExpression, FunctionNamesResolveInAnyAsciiLetterCaseOnly)
{
    const struct {
        const char* written;
        const char* resolvesTo; // null: a host function
    } cases[] = {
        {"trim('a')", "TRIM"}, {"TrIm('a')", "TRIM"},       {"TRIM('a')", "TRIM"},    {"sUM(1)", "SUM"},
        {"count()", "COUNT"},  {"tr\u0131m('a')", nullptr}, {"\u017Fum(1)", nullptr}, {"Tell_Real_Thai(1, 2)", nullptr},
    };
    for (const auto& c : cases) {
        const Expression e = Expression::parse(QString::fromUtf8(c.written));
        const LanguageFunction* expected = c.resolvesTo ? findLanguageFunction(QLatin1String(c.resolvesTo)) : nullptr;
        ASSERT_TRUE(!c.resolvesTo || expected) << c.resolvesTo;
        EXPECT_EQ(e.root().function, expected) << c.written;
        if (!expected) {
            EXPECT_EQ(e.root().type, ExprNode::Type::HostCall) << c.written;
        }
    }
}

// A host function named like a builtin is never called: the builtin answers,
// as it did before the host declared its own. Other host functions still are.
TEST(ReportExpression, BuiltinAnswersBeforeAHostFunctionOfTheSameName)
{
    Fixture f;
    f.context.addFunction(QStringLiteral("Function Trim(S : String) : String"));
    f.context.addFunction(QStringLiteral("Function Shout(S : String) : String"));
    QStringList called;
    f.context.setFunctionCallback([&](const QString& name, const QVariantList& args) -> QVariant {
        called << name;
        return QStringLiteral("host ") + args.value(0).toString();
    });
    EXPECT_EQ(f.shown(QStringLiteral("trim('  a  ') + '|'")), QStringLiteral("a|"));
    EXPECT_EQ(f.shown(QStringLiteral("Shout('b')")), QStringLiteral("host b"));
    EXPECT_EQ(called, QStringList({QStringLiteral("SHOUT")}));
}

TEST(ReportExpression, NullDatasetIsNoDataset)
{
    Fixture f;
    f.context.addDataset(QStringLiteral("LINES"), nullptr);
    EXPECT_THROW(f.shown(QStringLiteral("<Lines.\"qty\">")), Error);
}

TEST(ReportExpression, VariableReferringToItselfIsAnError)
{
    Fixture f;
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
