/*
 * Builds one name table over the host's datasets and the template's queries, and keeps each query
 * in step with its master. The constructor only prepares the queries; runTopQueries() starts those
 * without a master. run() ends by calling masterMoved(), which calls run() for the details, so
 * rows settle from the outside in. Parameters are evaluated in the scope passed along, which reads
 * the rows already current.
 */
#include "platform/report/report_data.h"

#include "platform/report/compiled_template.h"
#include "platform/report/names.h"
#include "platform/report/report_context.h"
#include "platform/report/report_scope.h"

namespace jrx::report {

ReportData::ReportData(const ReportModel& model, const ReportContext& context)
    : m_model(model), m_datasets(context.datasets())
{
    for (const QueryDef& q : model.queries) {
        if (!context.connection())
            throw reportError(model, q.pos, QStringLiteral("query ") + q.name,
                              QStringLiteral("no database connection was given for the report's queries"));
        m_queries.push_back({&q, std::make_unique<ReportQuery>(q, *context.connection()), std::nullopt});
        // The dataset sits on the heap behind its query, so this pointer stays good when m_queries
        // grows.
        m_datasets.insert(upperName(q.name), &m_queries.back().query->dataset());
    }
}

QSet<QString> ReportData::names() const
{
    QSet<QString> names;
    for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it)
        names.insert(it.key());
    return names;
}

Dataset* ReportData::dataset(const QString& name) const
{
    return m_datasets.value(upperName(name));
}

void ReportData::runTopQueries(ReportScope& scope)
{
    for (NamedQuery& q : m_queries)
        if (q.def->master.isEmpty())
            run(q, scope);
}

void ReportData::masterMoved(const QString& master, ReportScope& scope)
{
    for (NamedQuery& q : m_queries)
        if (!q.def->master.isEmpty() && q.def->master.compare(master, Qt::CaseInsensitive) == 0)
            run(q, scope);
}

void ReportData::run(NamedQuery& q, ReportScope& scope)
{
    std::vector<std::pair<QString, Value>> params;
    // The compiled expressions are filed by the address of the Param, so the scope must come from
    // the same model.
    for (const QueryDef::Param& p : q.def->params)
        params.emplace_back(p.name,
                            scope.evaluate(scope.compiled().params.value(&p), p.pos,
                                           QStringLiteral("query %1, parameter %2").arg(q.def->name, p.name)));
    // The same statement with the same parameters in the same report: its
    // rows are those already read.
    if (q.def->master.isEmpty() || q.lastParams != params) {
        // If the query fails, no parameters are remembered, and the next call runs it again
        // instead of reusing old rows.
        q.lastParams.reset(); // until it has run
        try {
            q.query->run(params);
        } catch (const Error& e) {
            throw reportError(m_model, q.def->pos, QStringLiteral("query ") + q.def->name, e.message());
        }
        q.lastParams = std::move(params);
    }
    // Needed before the details run, because their parameters may read this row.
    q.query->dataset().first();
    masterMoved(q.def->name, scope);
}

} // namespace jrx::report
