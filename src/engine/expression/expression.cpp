#include "engine/expression/expression.h"

#include "engine/expression/date_format.h"
#include "engine/expression/names.h"
#include "engine/expression/thai_digits.h"
#include "engine/paint/promptpay.h"
#include "services/base/number_text.h"

#include <cmath>
#include <limits>
#include <optional>

namespace jrx::report {
namespace {

QString upper(const QString& s)
{
    return upperName(s);
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c.isMark();
}

// A number as written, its digits in any script (Thai ๑๒ as well as 12) given
// as ASCII digits, so that it reads as the number it spells.
QString asciiDigits(QStringView written)
{
    QString ascii;
    ascii.reserve(written.size());
    for (const QChar c : written)
        ascii += c.isDigit() ? QChar(u'0' + c.digitValue()) : c;
    return ascii;
}

struct Token {
    enum class Kind { End, Number, Text, Name, Field, VariableRef, Operator };
    Kind kind = Kind::End;
    int offset = 0;
    QString text; // Name: as written; Operator: the symbol; Text: the value; Field: dataset
    QString field; // Field: the field name
    Value number;
};

class Lexer {
public:
    explicit Lexer(const QString& text) : m_s(text) { }

    Token next()
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace())
            ++m_pos;
        Token t;
        t.offset = m_pos;
        if (m_pos >= m_s.size())
            return t;
        const QChar c = m_s[m_pos];
        if (c.isDigit())
            return number(t);
        if (c == u'\'')
            return text(t);
        if (isNameStart(c)) {
            const int start = m_pos;
            while (m_pos < m_s.size() && isNamePart(m_s[m_pos]))
                ++m_pos;
            t.kind = Token::Kind::Name;
            t.text = m_s.mid(start, m_pos - start);
            return t;
        }
        if (c == u'<' && reference(t))
            return t;
        static const char* const twoChar[] = {"<>", "<=", ">="};
        for (const char* op : twoChar) {
            if (m_s.mid(m_pos, 2) == QLatin1String(op)) {
                m_pos += 2;
                t.kind = Token::Kind::Operator;
                t.text = QLatin1String(op);
                return t;
            }
        }
        if (QStringLiteral("+-*/=<>(),").contains(c)) {
            ++m_pos;
            t.kind = Token::Kind::Operator;
            t.text = c;
            return t;
        }
        throw ExpressionError(QStringLiteral("unexpected character '%1'").arg(c), m_pos);
    }

private:
    Token number(Token& t)
    {
        const int start = m_pos;
        bool isFloat = false;
        while (m_pos < m_s.size() && m_s[m_pos].isDigit())
            ++m_pos;
        if (m_pos + 1 < m_s.size() && m_s[m_pos] == u'.' && m_s[m_pos + 1].isDigit()) {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_s.size() && m_s[m_pos].isDigit())
                ++m_pos;
        }
        if (m_pos < m_s.size() && (m_s[m_pos] == u'e' || m_s[m_pos] == u'E')) {
            int p = m_pos + 1;
            if (p < m_s.size() && (m_s[p] == u'+' || m_s[p] == u'-'))
                ++p;
            if (p < m_s.size() && m_s[p].isDigit()) {
                isFloat = true;
                m_pos = p;
                while (m_pos < m_s.size() && m_s[m_pos].isDigit())
                    ++m_pos;
            }
        }
        const QString digits = asciiDigits(QStringView(m_s).mid(start, m_pos - start));
        t.kind = Token::Kind::Number;
        if (const std::optional<int64_t> whole = isFloat ? std::nullopt : readInteger(digits)) {
            t.number = qint64(*whole);
            return t;
        }
        // a whole number beyond 64 bits is still that number, as a float
        const std::optional<double> value = readDouble(digits);
        if (!value)
            throw ExpressionError(QStringLiteral("the number %1 is out of range").arg(digits), t.offset);
        t.number = *value;
        return t;
    }

    Token text(Token& t)
    {
        QString value;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_s.size())
                throw ExpressionError(QStringLiteral("text is not closed with '"), t.offset);
            if (m_s[m_pos] == u'\'') {
                if (m_pos + 1 < m_s.size() && m_s[m_pos + 1] == u'\'') {
                    value += u'\'';
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                break;
            }
            value += m_s[m_pos++];
        }
        t.kind = Token::Kind::Text;
        t.text = value;
        return t;
    }

    // <Name> or <Dataset."field"> or <Dataset.field>; anything else leaves
    // "<" to be the comparison operator.
    bool reference(Token& t)
    {
        int p = m_pos + 1;
        auto name = [&](QString& out) {
            const int start = p;
            if (p >= m_s.size() || !isNameStart(m_s[p]))
                return false;
            while (p < m_s.size() && isNamePart(m_s[p]))
                ++p;
            out = m_s.mid(start, p - start);
            return true;
        };
        QString first, second;
        if (!name(first))
            return false;
        if (p < m_s.size() && m_s[p] == u'>') {
            t.kind = Token::Kind::VariableRef;
            t.text = first;
            m_pos = p + 1;
            return true;
        }
        if (p >= m_s.size() || m_s[p] != u'.')
            return false;
        ++p;
        if (p < m_s.size() && m_s[p] == u'"') {
            const int end = m_s.indexOf(u'"', p + 1);
            if (end < 0)
                return false;
            second = m_s.mid(p + 1, end - p - 1);
            p = end + 1;
        } else if (!name(second)) {
            return false;
        }
        if (p >= m_s.size() || m_s[p] != u'>' || second.isEmpty())
            return false;
        t.kind = Token::Kind::Field;
        t.text = first;
        t.field = second;
        m_pos = p + 1;
        return true;
    }

    const QString& m_s;
    int m_pos = 0;
};

using Node = std::unique_ptr<ExprNode>;

// An aggregate's arguments are a value (Count has none), the band whose rows
// it takes and when it starts again.
QString aggregateUsage(const LanguageFunction& f)
{
    if (f.aggregate == AggregateKind::Count)
        return QStringLiteral("COUNT takes a band and an optional reset: Count(Band[, 'page'])");
    return QStringLiteral("%1 takes a value, a band and an optional reset: %1(value, Band[, 'page'])")
        .arg(QLatin1String(f.name));
}

class Parser {
public:
    explicit Parser(const QString& text) : m_lexer(text) { advance(); }

    Node parseAll()
    {
        if (m_tok.kind == Token::Kind::End)
            throw ExpressionError(QStringLiteral("empty expression"), 0);
        Node n = orExpr();
        if (m_tok.kind != Token::Kind::End)
            throw ExpressionError(QStringLiteral("unexpected '%1'").arg(tokenText()), m_tok.offset);
        return n;
    }

private:
    void advance() { m_tok = m_lexer.next(); }

    // Parsing recurses once per parenthesis, sign and "not"; a bound keeps a
    // pathological expression from exhausting the stack.
    static constexpr int kMaxDepth = 200;
    struct Depth {
        Parser& p;
        explicit Depth(Parser& parser) : p(parser)
        {
            if (++p.m_depth > kMaxDepth)
                throw ExpressionError(QStringLiteral("expression nested too deeply"), p.m_tok.offset);
        }
        ~Depth() { --p.m_depth; }
    };

    QString tokenText() const
    {
        switch (m_tok.kind) {
        case Token::Kind::Number:
            return m_tok.number.toText();
        case Token::Kind::Text:
            return QLatin1Char('\'') + m_tok.text + QLatin1Char('\'');
        case Token::Kind::End:
            return QStringLiteral("end of expression");
        default:
            return m_tok.text;
        }
    }

    bool isOp(const char* op) const { return m_tok.kind == Token::Kind::Operator && m_tok.text == QLatin1String(op); }
    bool isWord(const char* word) const
    {
        return m_tok.kind == Token::Kind::Name && upper(m_tok.text) == QLatin1String(word);
    }

    void expect(const char* op)
    {
        if (!isOp(op))
            throw ExpressionError(QStringLiteral("'%1' expected but %2 found").arg(QLatin1String(op), tokenText()),
                                  m_tok.offset);
        advance();
    }

    static Node make(ExprNode::Type type, int offset)
    {
        auto n = std::make_unique<ExprNode>();
        n->type = type;
        n->offset = offset;
        return n;
    }

    Node binary(Operator op, int offset, Node left, Node right)
    {
        Node n = make(ExprNode::Type::Binary, offset);
        n->op = op;
        n->args.push_back(std::move(left));
        n->args.push_back(std::move(right));
        return n;
    }

    // Lowest to highest: or, and, not, comparison, + -, * / div mod, sign.
    Node orExpr()
    {
        const Depth depth(*this);
        Node left = andExpr();
        while (isWord("OR")) {
            const int at = m_tok.offset;
            advance();
            left = binary(Operator::Or, at, std::move(left), andExpr());
        }
        return left;
    }

    Node andExpr()
    {
        Node left = notExpr();
        while (isWord("AND")) {
            const int at = m_tok.offset;
            advance();
            left = binary(Operator::And, at, std::move(left), notExpr());
        }
        return left;
    }

    Node notExpr()
    {
        const Depth depth(*this);
        if (isWord("NOT")) {
            Node n = make(ExprNode::Type::Unary, m_tok.offset);
            n->op = Operator::Not;
            advance();
            n->args.push_back(notExpr());
            return n;
        }
        return comparison();
    }

    Node comparison()
    {
        Node left = additive();
        static const struct {
            const char* symbol;
            Operator op;
        } comparisons[] = {{"=", Operator::Equal},         {"<>", Operator::NotEqual}, {"<=", Operator::LessEqual},
                           {">=", Operator::GreaterEqual}, {"<", Operator::Less},      {">", Operator::Greater}};
        for (const auto& c : comparisons) {
            if (isOp(c.symbol)) {
                const int at = m_tok.offset;
                advance();
                return binary(c.op, at, std::move(left), additive());
            }
        }
        return left;
    }

    Node additive()
    {
        Node left = term();
        while (isOp("+") || isOp("-")) {
            const Operator op = isOp("+") ? Operator::Plus : Operator::Minus;
            const int at = m_tok.offset;
            advance();
            left = binary(op, at, std::move(left), term());
        }
        return left;
    }

    Node term()
    {
        Node left = sign();
        for (;;) {
            Operator op;
            if (isOp("*"))
                op = Operator::Times;
            else if (isOp("/"))
                op = Operator::Divide;
            else if (isWord("DIV"))
                op = Operator::Div;
            else if (isWord("MOD"))
                op = Operator::Mod;
            else
                return left;
            const int at = m_tok.offset;
            advance();
            left = binary(op, at, std::move(left), sign());
        }
    }

    Node sign()
    {
        const Depth depth(*this);
        if (isOp("-") || isOp("+")) {
            Node n = make(ExprNode::Type::Unary, m_tok.offset);
            n->op = isOp("-") ? Operator::Minus : Operator::Plus;
            advance();
            n->args.push_back(sign());
            return n;
        }
        return primary();
    }

    Node primary()
    {
        const Token t = m_tok;
        switch (t.kind) {
        case Token::Kind::Number:
        case Token::Kind::Text: {
            Node n = make(ExprNode::Type::Literal, t.offset);
            n->literal = t.kind == Token::Kind::Number ? t.number : Value(t.text);
            advance();
            return n;
        }
        case Token::Kind::Field: {
            Node n = make(ExprNode::Type::Field, t.offset);
            n->name = t.text;
            n->field = t.field;
            advance();
            return n;
        }
        case Token::Kind::VariableRef:
            advance();
            return nameNode(t, false);
        case Token::Kind::Name:
            advance();
            if (isOp("("))
                return call(t);
            return nameNode(t, true);
        case Token::Kind::Operator:
            if (t.text == QLatin1String("(")) {
                advance();
                Node n = orExpr();
                expect(")");
                return n;
            }
            break;
        case Token::Kind::End:
            break;
        }
        throw ExpressionError(QStringLiteral("value expected but %1 found").arg(tokenText()), t.offset);
    }

    Node nameNode(const Token& t, bool bare)
    {
        const QString n = upper(t.text);
        static const struct {
            const char* name;
            SystemValue value;
        } systemNames[] = {{"LINE#", SystemValue::Line},
                           {"PAGE#", SystemValue::Page},
                           {"TOTALPAGES#", SystemValue::TotalPages},
                           {"DATE", SystemValue::Date},
                           {"TIME", SystemValue::Time},
                           {"COPY#", SystemValue::Copy},
                           {"COPYCAPTION#", SystemValue::CopyCaption}};
        for (const auto& s : systemNames) {
            if (n == QLatin1String(s.name)) {
                Node node = make(ExprNode::Type::System, t.offset);
                node->system = s.value;
                node->name = n;
                return node;
            }
        }
        if (bare && (n == QLatin1String("TRUE") || n == QLatin1String("FALSE"))) {
            Node node = make(ExprNode::Type::Literal, t.offset);
            node->literal = Value(n == QLatin1String("TRUE"));
            return node;
        }
        Node node = make(ExprNode::Type::Variable, t.offset);
        node->name = n;
        return node;
    }

    Node call(const Token& t)
    {
        const QString n = upper(t.text);
        const LanguageFunction* f = findLanguageFunction(n);
        Node node = make(!f                     ? ExprNode::Type::HostCall
                             : f->isAggregate() ? ExprNode::Type::Aggregate
                                                : ExprNode::Type::Builtin,
                         t.offset);
        node->name = n;
        node->function = f;
        expect("(");
        if (!isOp(")")) {
            node->args.push_back(orExpr());
            while (isOp(",")) {
                advance();
                node->args.push_back(orExpr());
            }
        }
        expect(")");
        const int given = int(node->args.size());
        if (f && (given < f->minArgs || given > f->maxArgs)) {
            if (f->isAggregate())
                throw ExpressionError(aggregateUsage(*f), t.offset);
            throw ExpressionError(QStringLiteral("%1 takes %2 argument(s), %3 given")
                                      .arg(t.text)
                                      .arg(f->minArgs == f->maxArgs
                                               ? QString::number(f->minArgs)
                                               : QStringLiteral("%1 to %2").arg(f->minArgs).arg(f->maxArgs))
                                      .arg(given),
                                  t.offset);
        }
        return node;
    }

    Lexer m_lexer;
    Token m_tok;
    int m_depth = 0;
};

[[noreturn]] void typeError(const ExprNode& n, const QString& what)
{
    throw ExpressionError(QStringLiteral("%1 cannot be used with %2").arg(what, operatorText(n.op)), n.offset);
}

bool isTextLike(const Value& v)
{
    return v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Bytes;
}

Value arithmetic(const ExprNode& n, const Value& a, const Value& b)
{
    const Operator op = n.op;
    if (op == Operator::Plus && (isTextLike(a) || isTextLike(b)))
        return a.toText() + b.toText();
    if (isTextLike(a) || isTextLike(b))
        typeError(n, QStringLiteral("text"));
    if (a.isNull() && b.isNull())
        return {};
    const bool dates = a.kind() == Value::Kind::DateTime || b.kind() == Value::Kind::DateTime;
    const bool integers = (a.kind() == Value::Kind::Integer || a.isNull() || a.kind() == Value::Kind::Bool) &&
        (b.kind() == Value::Kind::Integer || b.isNull() || b.kind() == Value::Kind::Bool);
    if (op == Operator::Div || op == Operator::Mod) {
        const qint64 x = a.toInteger(), y = b.toInteger();
        if (y == 0)
            throw ExpressionError(QStringLiteral("division by zero"), n.offset);
        if (x == std::numeric_limits<qint64>::min() && y == -1)
            return op == Operator::Div ? Value(-double(x)) : Value(qint64(0));
        return op == Operator::Div ? x / y : x % y;
    }
    if (op == Operator::Divide) {
        const double y = b.toFloat();
        if (y == 0)
            throw ExpressionError(QStringLiteral("division by zero"), n.offset);
        return a.toFloat() / y;
    }
    if (integers) {
        qint64 r = 0;
        const qint64 x = a.toInteger(), y = b.toInteger();
        const bool overflow = op == Operator::Plus ? __builtin_add_overflow(x, y, &r)
            : op == Operator::Minus                ? __builtin_sub_overflow(x, y, &r)
                                                   : __builtin_mul_overflow(x, y, &r);
        if (!overflow)
            return r;
    }
    const double x = a.toFloat(), y = b.toFloat();
    const double r = op == Operator::Plus ? x + y : op == Operator::Minus ? x - y : x * y;
    // A date moved by a number of days stays a date; two dates give days.
    if (dates && op != Operator::Times && !(a.kind() == Value::Kind::DateTime && b.kind() == Value::Kind::DateTime))
        return TDateTime(r);
    return r;
}

bool isComparison(Operator op)
{
    return op == Operator::Equal || op == Operator::NotEqual || op == Operator::Less || op == Operator::Greater ||
        op == Operator::LessEqual || op == Operator::GreaterEqual;
}

Value compare(const ExprNode& n, const Value& a, const Value& b)
{
    int c = 0;
    if (isTextLike(a) || isTextLike(b)) {
        c = a.toText().compare(b.toText());
    } else {
        const double x = a.toFloat(), y = b.toFloat();
        c = x < y ? -1 : x > y ? 1 : 0;
    }
    switch (n.op) {
    case Operator::Equal:
        return c == 0;
    case Operator::NotEqual:
        return c != 0;
    case Operator::Less:
        return c < 0;
    case Operator::Greater:
        return c > 0;
    case Operator::LessEqual:
        return c <= 0;
    default:
        return c >= 0;
    }
}

using Values = std::vector<Value>;

Values evaluateArguments(const ExprNode& n, EvalScope& scope)
{
    Values values;
    values.reserve(n.args.size());
    for (const auto& arg : n.args)
        values.push_back(evaluateNode(*arg, scope));
    return values;
}

// A builtin given its arguments evaluated, left to right; only IIF chooses
// which of its arguments are evaluated at all.
template <Value (*body)(const ExprNode& call, const Values& a)>
Value withValues(const ExprNode& n, EvalScope& scope)
{
    return body(n, evaluateArguments(n, scope));
}

Value iif(const ExprNode& n, EvalScope& scope)
{
    return evaluateNode(*n.args[evaluateNode(*n.args[0], scope).toBool() ? 1 : 2], scope);
}

// The bodies of the builtins, named as the language names them.
namespace body {

Value formatFloat(const ExprNode&, const Values& a)
{
    return jrx::formatFloat(a[0].toText(), a[1].toFloat());
}

Value formatDateTime(const ExprNode&, const Values& a)
{
    return report::formatDateTime(a[0].toText(), a[1].toDateTime());
}

Value dateToStr(const ExprNode&, const Values& a)
{
    return report::formatDateTime(QStringLiteral("dd/mm/yyyy"), a[0].toDateTime());
}

Value promptPayQr(const ExprNode& n, const Values& a)
{
    try {
        return promptPayPayload(a[0].toText(),
                                a.size() > 1 ? std::optional<double>(a[1].toFloat()) : std::optional<double>());
    } catch (const Error& e) {
        throw ExpressionError(e.message(), n.offset);
    }
}

Value thaiDigits(const ExprNode&, const Values& a)
{
    return withThaiDigits(a[0].toText());
}

Value trim(const ExprNode&, const Values& a)
{
    return a[0].toText().trimmed();
}

Value upperCase(const ExprNode&, const Values& a)
{
    return a[0].toText().toUpper();
}

Value lowerCase(const ExprNode&, const Values& a)
{
    return a[0].toText().toLower();
}

Value length(const ExprNode&, const Values& a)
{
    return qint64(a[0].toText().size());
}

Value pos(const ExprNode&, const Values& a)
{
    return qint64(a[1].toText().indexOf(a[0].toText()) + 1);
}

Value copy(const ExprNode&, const Values& a)
{
    const QString s = a[0].toText();
    const qint64 start = std::max<qint64>(a[1].toInteger(), 1) - 1;
    const qint64 count = std::max<qint64>(a[2].toInteger(), 0);
    if (start >= s.size())
        return QString();
    return s.mid(int(start), int(std::min<qint64>(count, s.size() - start)));
}

Value chr(const ExprNode& n, const Values& a)
{
    const qint64 code = a[0].toInteger();
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        throw ExpressionError(QStringLiteral("Chr takes a character code, not %1").arg(code), n.offset);
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
}

Value intToStr(const ExprNode&, const Values& a)
{
    return QString::number(a[0].toInteger());
}

Value floatToStr(const ExprNode&, const Values& a)
{
    return Value(a[0].toFloat()).toText();
}

Value strToFloat(const ExprNode& n, const Values& a)
{
    bool ok = false;
    const QString s = a[0].toText().trimmed();
    const double v = s.toDouble(&ok);
    if (!ok)
        throw ExpressionError(QStringLiteral("'%1' is not a number").arg(s), n.offset);
    return v;
}

Value strToInt(const ExprNode& n, const Values& a)
{
    return strToFloat(n, a).toInteger();
}

Value round(const ExprNode&, const Values& a)
{
    // The rounding of every figure and amount in words, so a rounded total
    // and the same total written beside it never differ.
    const double r = roundDecimal(a[0].toFloat(), a.size() > 1 ? int(std::clamp<qint64>(a[1].toInteger(), 0, 15)) : 0);
    const bool whole = a.size() == 1 && std::fabs(r) < 9.2e18; // a whole number too large stays a float
    return whole ? Value(qint64(r)) : Value(r);
}

Value trunc(const ExprNode&, const Values& a)
{
    return a[0].toInteger();
}

Value abs(const ExprNode&, const Values& a)
{
    if (a[0].kind() == Value::Kind::Integer && a[0].toInteger() != std::numeric_limits<qint64>::min())
        return std::abs(a[0].toInteger());
    return std::fabs(a[0].toFloat());
}

} // namespace body

constexpr LanguageFunction builtin(const char* name, int minArgs, int maxArgs,
                                   Value (*call)(const ExprNode&, EvalScope&))
{
    return {name, minArgs, maxArgs, call, AggregateKind::Sum};
}

// Aggregates have no body here: the scope that counts the rows answers them.
constexpr LanguageFunction aggregate(const char* name, AggregateKind kind)
{
    const bool count = kind == AggregateKind::Count; // Count takes no value
    return {name, count ? 0 : 1, count ? 2 : 3, nullptr, kind};
}

const LanguageFunction kLanguageFunctions[] = {
    builtin("IIF", 3, 3, iif),
    builtin("FORMATFLOAT", 2, 2, withValues<body::formatFloat>),
    builtin("FORMATDATETIME", 2, 2, withValues<body::formatDateTime>),
    builtin("DATETOSTR", 1, 1, withValues<body::dateToStr>),
    builtin("PROMPTPAYQR", 1, 2, withValues<body::promptPayQr>),
    builtin("THAIDIGITS", 1, 1, withValues<body::thaiDigits>),
    builtin("TRIM", 1, 1, withValues<body::trim>),
    builtin("UPPERCASE", 1, 1, withValues<body::upperCase>),
    builtin("LOWERCASE", 1, 1, withValues<body::lowerCase>),
    builtin("LENGTH", 1, 1, withValues<body::length>),
    builtin("POS", 2, 2, withValues<body::pos>),
    builtin("COPY", 3, 3, withValues<body::copy>),
    builtin("CHR", 1, 1, withValues<body::chr>),
    builtin("INTTOSTR", 1, 1, withValues<body::intToStr>),
    builtin("FLOATTOSTR", 1, 1, withValues<body::floatToStr>),
    builtin("STRTOINT", 1, 1, withValues<body::strToInt>),
    builtin("STRTOFLOAT", 1, 1, withValues<body::strToFloat>),
    builtin("ROUND", 1, 2, withValues<body::round>),
    builtin("TRUNC", 1, 1, withValues<body::trunc>),
    builtin("ABS", 1, 1, withValues<body::abs>),
    aggregate("SUM", AggregateKind::Sum),
    aggregate("COUNT", AggregateKind::Count),
    aggregate("AVG", AggregateKind::Avg),
    aggregate("MIN", AggregateKind::Min),
    aggregate("MAX", AggregateKind::Max),
};

} // namespace

QString operatorText(Operator op)
{
    static const char* const texts[] = {"+", "-", "*",  "/",  "DIV", "MOD", "=",  "<>",
                                        "<", ">", "<=", ">=", "AND", "OR",  "NOT"};
    static_assert(std::size(texts) == size_t(Operator::Not) + 1, "one text for each operator");
    return QLatin1String(texts[int(op)]);
}

std::span<const LanguageFunction> languageFunctions()
{
    return kLanguageFunctions;
}

const LanguageFunction* findLanguageFunction(const QString& upperName)
{
    for (const LanguageFunction& f : kLanguageFunctions)
        if (upperName == QLatin1String(f.name))
            return &f;
    return nullptr;
}

Expression Expression::parse(const QString& text)
{
    Expression e;
    e.m_text = text;
    e.m_root = Parser(e.m_text).parseAll();
    return e;
}

Value Expression::evaluate(EvalScope& scope) const
{
    return evaluateNode(*m_root, scope);
}

Value evaluateNode(const ExprNode& n, EvalScope& scope)
{
    switch (n.type) {
    case ExprNode::Type::Literal:
        return n.literal;
    case ExprNode::Type::Field:
        return scope.field(n);
    case ExprNode::Type::Variable:
        return scope.variable(n);
    case ExprNode::Type::System:
        return scope.system(n);
    case ExprNode::Type::Aggregate:
        return scope.aggregate(n);
    case ExprNode::Type::Builtin:
        return n.function->call(n, scope);
    case ExprNode::Type::HostCall:
        return scope.hostCall(n, evaluateArguments(n, scope));
    case ExprNode::Type::Unary: {
        const Value v = evaluateNode(*n.args[0], scope);
        if (n.op == Operator::Not)
            return !v.toBool();
        if (isTextLike(v))
            typeError(n, QStringLiteral("text"));
        if (n.op == Operator::Plus)
            return v;
        if (v.kind() == Value::Kind::Integer && v.toInteger() != std::numeric_limits<qint64>::min())
            return -v.toInteger();
        return -v.toFloat();
    }
    case ExprNode::Type::Binary: {
        if (n.op == Operator::And)
            return evaluateNode(*n.args[0], scope).toBool() && evaluateNode(*n.args[1], scope).toBool();
        if (n.op == Operator::Or)
            return evaluateNode(*n.args[0], scope).toBool() || evaluateNode(*n.args[1], scope).toBool();
        const Value a = evaluateNode(*n.args[0], scope);
        const Value b = evaluateNode(*n.args[1], scope);
        if (isComparison(n.op))
            return compare(n, a, b);
        return arithmetic(n, a, b);
    }
    }
    return {};
}

} // namespace jrx::report
