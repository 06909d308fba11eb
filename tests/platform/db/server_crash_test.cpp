// Calls after the database server crashed and came back, as after an OOM
// kill: a server of the test's own, since a crash ends every session of the
// server it hits.
#include "db_fixture.h"

#include "platform/db/db_error.h"
#include "platform/db/query.h"

#include "support/private_pg.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <memory>

using namespace jrx::db;
using jrx::db::test::Via;
using jrx::test::backendPid;
using jrx::test::scalarSql;

namespace {

class ServerCrash : public ::testing::TestWithParam<Via> {
protected:
    static void SetUpTestSuite() { server = std::make_unique<jrx::test::PrivateServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    static std::unique_ptr<Connection> connect(Via via)
    {
        auto connection = std::make_unique<Connection>();
        connection->settings() = test::settingsFor(via, QStringLiteral("postgres"));
        connection->settings().server = server->socketDir();
        connection->settings().port = server->port();
        connection->open();
        return connection;
    }

    static inline std::unique_ptr<jrx::test::PrivateServer> server;
};

// Whose server process is killed: the session's own, or another session's,
// which has the server end this one as it recovers.
struct CrashCase {
    const char* name;
    bool ownProcess;
};

TEST_P(ServerCrash, TheFirstCallAfterTheServerCameBackRunsOnANewSession)
{
    for (const CrashCase& c : {CrashCase{"its own server process killed", true},
                               CrashCase{"another session's server process killed", false}}) {
        SCOPED_TRACE(c.name);
        auto connection = connect(GetParam());
        const auto bystander = connect(Via::Libpq);
        const int before = backendPid(*connection);
        server->crash(c.ownProcess ? before : backendPid(*bystander));
        int after = 0;
        try {
            after = scalarSql(*connection, QStringLiteral("select pg_backend_pid()")).toInt();
        } catch (const DbError& e) {
            ADD_FAILURE() << "the call failed: " << e.sqlState().toStdString() << " " << e.message().toStdString();
        }
        EXPECT_NE(after, 0);
        EXPECT_NE(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ServerCrash, ::testing::Values(Via::Libpq, Via::Odbc), test::viaName);

} // namespace
