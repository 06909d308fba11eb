#include "engine/data/report_data.h"

#include "engine/data/report_context.h"
#include "engine/data/rows_read_ahead.h"
#include "engine/expression/names.h"
#include "engine/expression/report_scope.h"
#include "engine/template/compiled_template.h"

namespace jrx::report {

ReportData::ReportData(const ReportModel& model, const ReportContext& context, RunObserver ran)
    : m_model(model), m_rowsReadAhead(context.rowsReadAhead()), m_ran(std::move(ran)), m_datasets(context.datasets())
{
    for (const QueryDef& q : model.queries) {
        NamedQuery named{&q, nullptr, nullptr, nullptr, std::nullopt};
        if (m_rowsReadAhead) {
            named.readAhead = std::make_unique<TableDataset>(QStringList(), QList<QVariantList>());
            named.dataset = named.readAhead.get();
        } else if (context.connection()) {
            named.live = std::make_unique<ReportQuery>(q, *context.connection());
            named.dataset = &named.live->dataset();
        } else {
            throw reportError(model, q.pos, QStringLiteral("query ") + q.name,
                              QStringLiteral("no database connection was given for the report's queries"));
        }
        m_datasets.insert(upperName(q.name), named.dataset);
        m_queries.push_back(std::move(named));
    }
}

ReportData::~ReportData() = default;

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
    Params params;
    for (const QueryDef::Param& p : q.def->params)
        params.emplace_back(p.name,
                            scope.evaluate(scope.compiled().params.value(&p), p.pos,
                                           QStringLiteral("query %1, parameter %2").arg(q.def->name, p.name)));
    // The same statement with the same parameters in the same report: its
    // rows are those already read.
    if (q.def->master.isEmpty() || q.lastParams != params) {
        q.lastParams.reset(); // until it has run
        try {
            runOnce(q, params);
        } catch (const Error& e) {
            throw reportError(m_model, q.def->pos, QStringLiteral("query ") + q.def->name, e.message());
        }
        q.lastParams = std::move(params);
    }
    q.dataset->first();
    masterMoved(q.def->name, scope);
}

void ReportData::runOnce(NamedQuery& q, const Params& params)
{
    if (q.readAhead) {
        q.readAhead->show(m_rowsReadAhead->rows(*q.def, params));
        return;
    }
    q.live->run(params);
    if (m_ran)
        m_ran(*q.def, params, q.live->dataset());
}

} // namespace jrx::report
