#pragma once

#include "services/db/connection.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace jrx::db::test {

// The ways a connection reaches the private server: libpq; ODBC through
// psqlODBC; and ODBC through psqlODBC as the SQL Server provider drives it
// (procedures called with "{? = call ...}" and bound output parameters).
enum class Via { Libpq, Odbc, OdbcCallEscape };

// Settings for a demo database on the private server's socket directory.
ConnectionSettings settingsFor(Via via, const QString& database);

// An open connection for one test.
std::unique_ptr<Connection> openConnection(Via via, const QString& database);

// A procedure's name as that way finds it: psqlODBC's catalog look-up, as
// the SQL Server provider makes it, matches the lower-case name only.
QString procName(Via via, const QString& name);

// Names the test cases of a suite run once per driver.
std::string viaName(const ::testing::TestParamInfo<Via>& info);

} // namespace jrx::db::test
