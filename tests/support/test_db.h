#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace jrx::db {
class Connection;
}

namespace jrx::test {

// An open connection to one database of the private server, as the deployment
// account: for tests to arrange rows and read back what the code under test wrote.
std::unique_ptr<db::Connection> openTestConnection(const QString& database);

// Runs a statement that returns no rows.
void execSql(db::Connection& connection, const QString& statement);

// The first column of the first row; a null QVariant when there is none.
QVariant scalarSql(db::Connection& connection, const QString& statement);

} // namespace jrx::test
