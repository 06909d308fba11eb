#pragma once

#include "engine/data/dataset.h"
#include "engine/data/report_context.h"
#include "engine/expression/value.h"

#include <QHash>
#include <memory>
#include <utility>
#include <vector>

namespace jrx::report {

class Template;
struct QueryDef;

// Everything a preparation reads from outside the engine, read on the thread
// that owns the connection and the host's datasets, so that the preparation
// itself can run on another thread and touch neither: the rows of every
// query the template runs (a detail query once for each row of its master,
// as the preparation will run it) and a copy of each host dataset, standing
// on the row the host's stands on.
//
// Made on the owner thread, which it uses at once and never again; after
// that it is read by one preparation at a time (the copies' current rows
// move), on any thread, and must outlive it.
//
// Errors: what prepare() raises for a failing query or a parameter that
// cannot be evaluated, when it is made.
class RowsReadAhead {
public:
    RowsReadAhead(const Template& report, const ReportContext& live);
    ~RowsReadAhead();
    RowsReadAhead(const RowsReadAhead&) = delete;
    RowsReadAhead& operator=(const RowsReadAhead&) = delete;

    // The context of a preparation from these rows: the live context's
    // variables and functions, the copies for its datasets, no connection,
    // and the host functions answered by `hostFunctions` (which may hand
    // them to the owner thread: they may read the host's connections).
    ReportContext context(ReportContext::FunctionCallback hostFunctions) const;

    using Params = std::vector<std::pair<QString, Value>>;
    // The rows `query` gave for `params`. Raises jrx::Error when it was not
    // run so: its parameters then depend on more than its master's row, the
    // variables and the host functions.
    std::shared_ptr<const TableRows> rows(const QueryDef& query, const Params& params) const;

private:
    struct Run {
        const QueryDef* query;
        Params params;
        std::shared_ptr<const TableRows> rows;
    };
    void record(const QueryDef& query, const Params& params, Dataset& rows);

    ReportContext m_live;
    std::vector<std::unique_ptr<TableDataset>> m_hostCopies;
    std::vector<Run> m_runs;
    QHash<QString, std::vector<size_t>> m_runsByKey; // see runKey()
};

} // namespace jrx::report
