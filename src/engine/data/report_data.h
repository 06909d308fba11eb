#pragma once

#include "engine/data/report_query.h"
#include "engine/template/template.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace jrx::report {

class Dataset;
class ReportContext;
class ReportScope;
class RowsReadAhead;
class TableDataset;

// The datasets a report reads: the host's, then the template's own queries,
// which win over a host dataset of the same name. A query with a master
// runs again whenever its master's current row moves.
class ReportData {
public:
    using Params = std::vector<std::pair<QString, Value>>;
    // Told of each query run on the connection, with its rows.
    using RunObserver = std::function<void(const QueryDef&, const Params&, Dataset&)>;

    // The queries take their rows from the context's rows read ahead when it
    // has some, else from its connection. Raises jrx::Error
    // "FILE:LINE:COLUMN: query NAME: ..." when the template has queries and
    // the context neither. Nothing runs yet.
    ReportData(const ReportModel& model, const ReportContext& context, RunObserver ran = {});
    ~ReportData();

    QSet<QString> names() const; // upper-cased
    const QHash<QString, Dataset*>& datasets() const { return m_datasets; } // keys upper-cased
    Dataset* dataset(const QString& name) const;

    // Runs the queries without a master, their parameters evaluated in
    // `scope`, and with them their details. A failing query raises with the
    // database's message and the query's place.
    void runTopQueries(ReportScope& scope);

    // The current row of dataset `master` moved: its detail queries run again,
    // those whose parameters come out as at their last run only go back to
    // their first row (a master's first row is current both when its query
    // has run and when its band starts).
    void masterMoved(const QString& master, ReportScope& scope);

private:
    struct NamedQuery {
        const QueryDef* def;
        std::unique_ptr<ReportQuery> live; // on the connection, or
        std::unique_ptr<TableDataset> readAhead; // shows the rows read ahead for its parameters
        Dataset* dataset;
        std::optional<Params> lastParams; // of its last run
    };

    void run(NamedQuery& q, ReportScope& scope);
    void runOnce(NamedQuery& q, const Params& params);

    const ReportModel& m_model;
    const RowsReadAhead* m_rowsReadAhead;
    RunObserver m_ran;
    std::vector<NamedQuery> m_queries;
    QHash<QString, Dataset*> m_datasets;
};

} // namespace jrx::report
