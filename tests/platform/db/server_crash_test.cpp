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

TEST_P(ServerCrash, TheFirstCallAfterTheServerCameBackRunsOnceOnANewSession)
{
    auto admin = connect(Via::Libpq);
    jrx::test::execSql(*admin, QStringLiteral("create table if not exists crash_probe (token text, pid int)"));
    // The server commits without waiting for the disk: what a crash must keep is written out.
    jrx::test::execSql(*admin, QStringLiteral("checkpoint"));
    for (const CrashCase& c : {CrashCase{"its own server process killed", true},
                               CrashCase{"another session's server process killed", false}}) {
        // A read, and a statement that writes: both were found to have no
        // session before they were sent.
        for (const bool writes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (writes ? ", a statement that writes" : ", a read"));
            auto connection = connect(GetParam());
            const auto bystander = connect(Via::Libpq);
            const int before = backendPid(*connection);
            server->crash(c.ownProcess ? before : backendPid(*bystander));
            const QString token = QStringLiteral("%1 own %2 writes %3")
                                      .arg(test::viaName({GetParam(), 0}).c_str())
                                      .arg(c.ownProcess)
                                      .arg(writes);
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
