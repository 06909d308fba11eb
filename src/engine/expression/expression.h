#pragma once

#include "engine/expression/value.h"
#include "services/base/error.h"

#include <QString>
#include <memory>
#include <span>
#include <vector>

namespace jrx::report {

// An expression that does not parse or cannot be evaluated. offset() is the
// 0-based position in the expression text, for the caller to turn into a
// template position.
class ExpressionError : public Error {
public:
    ExpressionError(const QString& message, int offset) : Error(message), m_offset(offset) { }
    int offset() const { return m_offset; }

private:
    int m_offset;
};

enum class SystemValue { Line, Page, TotalPages, Date, Time, Copy, CopyCaption };

enum class AggregateKind { Sum, Count, Avg, Min, Max };

enum class Operator {
    Plus,
    Minus,
    Times,
    Divide,
    Div,
    Mod,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    And,
    Or,
    Not
};

// "+", "DIV", "<>", "NOT" ...: the operator as messages name it.
QString operatorText(Operator op);

struct ExprNode;
class EvalScope;

// A function of the language itself, found by name once, when an expression
// is parsed: a builtin, answered by its own body, or an aggregate, answered
// by the scope that counts the rows. Host functions are declared by the host
// and never shadow these.
struct LanguageFunction {
    const char* name; // upper-cased
    int minArgs, maxArgs;
    Value (*call)(const ExprNode& node, EvalScope& scope); // builtins; null for aggregates
    AggregateKind aggregate; // aggregates only
    bool isAggregate() const { return !call; }
};

// One node of a parsed expression. Names of variables and functions are kept
// upper-cased (ASCII letters), since every name of the language is matched
// without regard to letter case.
struct ExprNode {
    enum class Type { Literal, Field, Variable, System, Unary, Binary, Builtin, Aggregate, HostCall };
    Type type = Type::Literal;
    int offset = 0;
    Value literal; // Literal
    QString name; // Field: dataset; Variable, calls: the upper-cased name
    const LanguageFunction* function = nullptr; // Builtin, Aggregate
    QString field; // Field: the field name as written
    SystemValue system = SystemValue::Line;
    Operator op = Operator::Plus; // Unary (Plus, Minus, Not), Binary
    std::vector<std::unique_ptr<ExprNode>> args;
};

// What an expression reads from outside itself. Each call raises an
// ExpressionError (or another jrx::Error) when the name cannot be served.
class EvalScope {
public:
    virtual ~EvalScope() = default;
    virtual Value field(const ExprNode& node) = 0;
    virtual Value variable(const ExprNode& node) = 0;
    virtual Value system(const ExprNode& node) = 0;
    virtual Value hostCall(const ExprNode& node, const std::vector<Value>& args) = 0;
    virtual Value aggregate(const ExprNode& node) = 0;
};

// A parsed expression; cheap to copy (the tree is shared and never changed).
class Expression {
public:
    // Raises ExpressionError naming what was expected and where.
    static Expression parse(const QString& text);

    const QString& text() const { return m_text; }
    const ExprNode& root() const { return *m_root; }
    Value evaluate(EvalScope& scope) const;

private:
    QString m_text;
    std::shared_ptr<const ExprNode> m_root;
};

// Evaluates one node; used by Expression::evaluate and by aggregates, which
// evaluate their argument once per row of the band they count.
Value evaluateNode(const ExprNode& node, EvalScope& scope);

// The language's functions, builtins and aggregates, in one table; a call
// names one by its upper-cased name or is a host function.
std::span<const LanguageFunction> languageFunctions();
const LanguageFunction* findLanguageFunction(const QString& upperName);

} // namespace jrx::report
