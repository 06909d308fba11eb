#pragma once

#include "platform/db/connection.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace jrx::db::test {

// The two ways a connection reaches the private server.
enum class Via { Libpq, Odbc };

// Settings for a demo database on the private server: provider "PostgreSQL"
// on the socket directory, through libpq or through psqlODBC.
ConnectionSettings settingsFor(Via via, const QString& database);

// An open connection for one test.
std::unique_ptr<Connection> openConnection(Via via, const QString& database);

// Names the test cases of a suite run once per driver.
std::string viaName(const ::testing::TestParamInfo<Via>& info);

} // namespace jrx::db::test
