#include "engine/expression/report_scope.h"

#include "engine/data/dataset.h"
#include "engine/expression/aggregates.h"
#include "engine/expression/date_format.h"
#include "engine/expression/names.h"
#include "engine/expression/thai_digits.h"
#include "engine/layout/page_flow.h"
#include "services/base/number_text.h"

namespace jrx::report {
namespace {

QString formatValue(const Value& v, const QString& format)
{
    if (!format.isEmpty() && v.isNumber())
        return formatFloat(format, v.toFloat());
    if (!format.isEmpty() && v.kind() == Value::Kind::DateTime)
        return formatDateTime(format, v.toDateTime());
    return v.toText();
}

QVariant toDeclaredType(const Value& v, const QString& type)
{
    if (type == QLatin1String("REAL") || type == QLatin1String("DOUBLE") || type == QLatin1String("EXTENDED") ||
        type == QLatin1String("CURRENCY") || type == QLatin1String("SINGLE"))
        return v.toFloat();
    if (type == QLatin1String("INTEGER") || type == QLatin1String("BYTE") || type == QLatin1String("WORD") ||
        type == QLatin1String("LONGINT") || type == QLatin1String("INT64") || type == QLatin1String("CARDINAL"))
        return qlonglong(v.toInteger());
    if (type == QLatin1String("BOOLEAN"))
        return v.toBool();
    if (type == QLatin1String("TDATETIME") || type == QLatin1String("TDATE"))
        return Value(v.toDateTime()).toVariant();
    if (type == QLatin1String("STRING") || type == QLatin1String("WIDESTRING") || type == QLatin1String("CHAR"))
        return v.toText();
    return v.toVariant();
}

} // namespace

ReportScope::ReportScope(const ReportModel& model, const ReportContext& context, const CompiledTemplate& compiled,
                         const QHash<QString, Dataset*>& datasets, const Aggregates& aggregates, CopyOf copy)
    : m_model(model),
      m_context(context),
      m_compiled(compiled),
      m_datasets(datasets),
      m_aggregates(aggregates),
      m_copy(std::move(copy))
{
}

Value ReportScope::evaluate(const Expression& e, SourcePos pos, const QString& where)
{
    try {
        return e.evaluate(*this);
    } catch (const ExpressionError& err) {
        throw reportError(
            m_model, pos, where,
            QStringLiteral("%1 at character %2 of \"%3\"").arg(err.message()).arg(err.offset() + 1).arg(e.text()));
    } catch (const Error& err) {
        throw reportError(m_model, pos, where, err.message());
    }
}

QString ReportScope::evaluateParts(const std::vector<TextPart>& parts, const QString& format, bool markup,
                                   SourcePos pos, const QString& where, bool thaiDigits)
{
    QString out;
    for (const TextPart& p : parts) {
        out += p.literal;
        if (p.expression) {
            const Value value = evaluate(*p.expression, pos, where);
            QString shown;
            try {
                shown = formatValue(value, format);
            } catch (const Error& err) {
                throw reportError(m_model, pos, where, err.message());
            }
            if (thaiDigits)
                shown = withThaiDigits(shown);
            out += markup ? shown.toHtmlEscaped() : shown;
        }
    }
    return out;
}

Value ReportScope::field(const ExprNode& n)
{
    auto slot = m_fields.constFind(&n);
    if (slot == m_fields.constEnd()) {
        Dataset* ds = m_datasets.value(upperName(n.name));
        const int index = ds->fieldIndex(n.field);
        if (index < 0)
            throw Error(QStringLiteral("dataset %1 has no field \"%2\"").arg(n.name, n.field));
        slot = m_fields.insert(&n, {ds, index});
    }
    return Value::fromVariant(slot->dataset->value(slot->index));
}

Value ReportScope::variable(const ExprNode& n)
{
    if (m_evaluatingVariables.contains(n.name))
        throw Error(QStringLiteral("variable %1 refers to itself").arg(n.name));
    m_evaluatingVariables.append(n.name);
    struct Pop {
        QStringList& list;
        ~Pop() { list.removeLast(); }
    } pop{m_evaluatingVariables};
    try {
        return m_compiled.variables.value(n.name).evaluate(*this);
    } catch (const Error& e) {
        throw Error(QStringLiteral("%1: %2").arg(m_compiled.variableWhere.value(n.name), e.message()));
    }
}

Value ReportScope::system(const ExprNode& n)
{
    switch (n.system) {
    case SystemValue::Line:
        return qint64(m_line);
    case SystemValue::Page:
        return qint64(m_page);
    case SystemValue::TotalPages:
        return totalPagesMark();
    case SystemValue::Date:
        return TDateTime::now().dateOnly();
    case SystemValue::Copy:
        return qint64(m_copy.number);
    case SystemValue::CopyCaption:
        return m_copy.caption;
    case SystemValue::Time: {
        const TDateTime now = TDateTime::now();
        return TDateTime(now.value() - now.dateOnly().value());
    }
    }
    return {};
}

Value ReportScope::hostCall(const ExprNode& n, const std::vector<Value>& args)
{
    const ReportContext::Function* f = m_context.function(n.name);
    if (!m_context.callback())
        throw Error(QStringLiteral("function %1 has no one to answer it").arg(f->name));
    QVariantList converted;
    for (size_t i = 0; i < args.size(); ++i)
        converted << toDeclaredType(args[i], f->parameters[int(i)].type);
    return Value::fromVariant(m_context.callback()(n.name, converted));
}

Value ReportScope::aggregate(const ExprNode& n)
{
    return m_aggregates.result(n);
}

} // namespace jrx::report
