// Calls after the database server crashed and came back, as after an OOM
// kill: a server of the test's own, since a crash ends every session of the
// server it hits.
#include "db_fixture.h"

#include "services/db/db_error.h"
#include "services/db/query.h"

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

// What is killed: the session's own server process, another session's,
// which has the server end this one as it recovers, or the server itself,
// which is then started again.
enum class Killed { OwnProcess, AnotherSessionsProcess, Server };

struct CrashCase {
    const char* name;
    Killed killed;
};

const CrashCase kCrashes[] = {
    {"its own server process killed", Killed::OwnProcess},
    {"another session's server process killed", Killed::AnotherSessionsProcess},
    {"the server killed and started again", Killed::Server},
};

TEST_P(ServerCrash, TheFirstCallAfterTheServerCameBackRunsOnceOnANewSession)
{
    auto admin = connect(Via::Libpq);
    jrx::test::execSql(*admin, QStringLiteral("create table if not exists crash_probe (token text, pid int)"));
    // The server commits without waiting for the disk: what a crash must keep is written out.
    jrx::test::execSql(*admin, QStringLiteral("checkpoint"));
    for (const CrashCase& c : kCrashes) {
        // A read, and a statement that writes: both were found to have no
        // session before they were sent.
        for (const bool writes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (writes ? ", a statement that writes" : ", a read"));
            auto connection = connect(GetParam());
            const auto bystander = connect(Via::Libpq);
            const int before = backendPid(*connection);
            switch (c.killed) {
            case Killed::OwnProcess:
                server->crash(before);
                break;
            case Killed::AnotherSessionsProcess:
                server->crash(backendPid(*bystander));
                break;
            case Killed::Server:
                server->killAndStartAgain();
                break;
            }
            const QString token =
                QStringLiteral("%1 %2 %3").arg(test::viaName({GetParam(), 0}).c_str()).arg(int(c.killed)).arg(writes);
            try {
                if (writes) {
                    Query insert;
                    insert.setConnection(connection.get());
                    insert.setSql({QStringLiteral("insert into crash_probe values (:token, pg_backend_pid())")});
                    insert.setParamText(QStringLiteral("token"), token);
                    insert.execSQL();
                } else {
                    scalarSql(*connection, QStringLiteral("select pg_backend_pid()"));
                }
            } catch (const DbError& e) {
                ADD_FAILURE() << "the call failed: " << e.sqlState().toStdString() << " " << e.message().toStdString();
            }
            EXPECT_NE(backendPid(*connection), before);
            admin = connect(Via::Libpq);
            EXPECT_EQ(
                scalarSql(*admin, QStringLiteral("select count(*) from crash_probe where token = '%1'").arg(token))
                    .toInt(),
                writes ? 1 : 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, ServerCrash, ::testing::Values(Via::Libpq, Via::Odbc), test::viaName);

} // namespace
