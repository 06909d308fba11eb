#pragma once

#include "engine/data/dataset.h"
#include "engine/expression/value.h"

#include <memory>
#include <utility>
#include <vector>

namespace jrx::db {
class Connection;
class Query;
} // namespace jrx::db

namespace jrx::report {

struct QueryDef;

// One of the template's own queries, run on the host's connection and read
// as a dataset.
class ReportQuery {
public:
    ReportQuery(const QueryDef& def, db::Connection& connection);
    ~ReportQuery();

    // Binds the parameters by name and (re)opens the query. Database errors
    // travel as they are, with the server's message.
    void run(const std::vector<std::pair<QString, Value>>& params);
    Dataset& dataset() { return *m_dataset; }

private:
    std::unique_ptr<db::Query> m_query;
    std::unique_ptr<QueryDataset> m_dataset;
};

} // namespace jrx::report
