#include "engine/data/rows_read_ahead.h"

#include "engine/data/report_data.h"
#include "engine/expression/aggregates.h"
#include "engine/expression/names.h"
#include "engine/expression/report_scope.h"
#include "engine/template/compiled_template.h"
#include "engine/template/template.h"

#include <algorithm>
#include <cmath>

namespace jrx::report {
namespace {

// Runs of one query are found by their parameters' kinds and texts first;
// the values themselves decide between runs whose texts agree.
QString runKey(const QueryDef& query, const RowsReadAhead::Params& params)
{
    QString key = query.name;
    for (const auto& [name, value] : params)
        key += QChar(0x1f) + QString::number(int(value.kind())) + QChar(0x1e) + value.toText();
    return key;
}

bool hasQueryNamed(const ReportModel& model, const QString& name)
{
    for (const QueryDef& q : model.queries)
        if (q.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The same parameters as when the rows were read: a NaN the server gave is
// the same NaN again, though it equals nothing.
bool sameParams(const RowsReadAhead::Params& a, const RowsReadAhead::Params& b)
{
    const auto same = [](const std::pair<QString, Value>& x, const std::pair<QString, Value>& y) {
        if (x.first != y.first)
            return false;
        if (x.second.kind() == Value::Kind::Float && y.second.kind() == Value::Kind::Float &&
            std::isnan(x.second.toFloat()) && std::isnan(y.second.toFloat()))
            return true;
        return x.second == y.second;
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

// Walks every row of every dataset that is a master, so that each detail
// query runs for each of its master's rows, as the bands will ask for them.
class MasterWalk {
public:
    MasterWalk(const ReportModel& model, ReportData& data, ReportScope& scope)
        : m_model(model), m_data(data), m_scope(scope)
    {
    }

    // Leaves `master` on the row it stood on: it may be the host's.
    void visit(const QString& master)
    {
        std::vector<const QueryDef*> details;
        for (const QueryDef& q : m_model.queries)
            if (q.master.compare(master, Qt::CaseInsensitive) == 0)
                details.push_back(&q);
        Dataset* rows = m_data.dataset(master);
        if (details.empty() || !rows)
            return;
        const int current = rows->recNo();
        for (int r = 0; r < rows->rowCount(); ++r) {
            rows->moveTo(r);
            m_data.masterMoved(master, m_scope);
            for (const QueryDef* q : details)
                visit(q->name);
        }
        rows->moveTo(current < 0 ? rows->rowCount() : current);
    }

private:
    const ReportModel& m_model;
    ReportData& m_data;
    ReportScope& m_scope;
};

} // namespace

RowsReadAhead::RowsReadAhead(const Template& report, const ReportContext& live) : m_live(live)
{
    const ReportModel& model = report.model();
    if (!model.queries.empty()) {
        ReportData data(model, live,
                        [this](const QueryDef& q, const Params& params, Dataset& rows) { record(q, params, rows); });
        const CompiledTemplate compiled = CompiledTemplate::compile(model, live, data.names());
        Aggregates aggregates(compiled.aggregates);
        ReportScope scope(model, live, compiled, data.datasets(), aggregates, CopyOf());
        data.runTopQueries(scope);
        MasterWalk walk(model, data, scope);
        for (const QueryDef& q : model.queries)
            if (q.master.isEmpty())
                walk.visit(q.name);
        // A host dataset may be the master of a template's query.
        for (auto it = live.datasets().cbegin(); it != live.datasets().cend(); ++it)
            if (!hasQueryNamed(model, it.key()))
                walk.visit(it.key());
    }
    for (auto it = live.datasets().cbegin(); it != live.datasets().cend(); ++it) {
        Dataset& hostRows = *it.value();
        const int current = hostRows.recNo();
        auto copy = std::make_unique<TableDataset>(std::make_shared<const TableRows>(copyRows(hostRows)));
        copy->moveTo(current < 0 ? copy->rowCount() : current);
        m_live.addDataset(it.key(), copy.get());
        m_hostCopies.push_back(std::move(copy));
    }
    m_live.setConnection(nullptr);
}

RowsReadAhead::~RowsReadAhead() = default;

ReportContext RowsReadAhead::context(ReportContext::FunctionCallback hostFunctions) const
{
    ReportContext context = m_live;
    context.setRowsReadAhead(this);
    context.setFunctionCallback(std::move(hostFunctions));
    return context;
}

void RowsReadAhead::record(const QueryDef& query, const Params& params, Dataset& rows)
{
    m_runsByKey[runKey(query, params)].push_back(m_runs.size());
    m_runs.push_back({&query, params, std::make_shared<const TableRows>(copyRows(rows))});
}

std::shared_ptr<const TableRows> RowsReadAhead::rows(const QueryDef& query, const Params& params) const
{
    for (size_t i : m_runsByKey.value(runKey(query, params)))
        if (m_runs[i].query == &query && sameParams(m_runs[i].params, params))
            return m_runs[i].rows;
    QStringList shown;
    for (const auto& [name, value] : params)
        shown << name + u'=' + value.toText();
    throw Error(QStringLiteral("its parameters (%1) were not those read before the report was laid out: a detail "
                               "query's parameters may depend only on its master's row, variables and functions")
                    .arg(shown.join(QStringLiteral(", "))));
}

} // namespace jrx::report
