#include "db_fixture.h"

#include "services/db/db_error.h"
#include "services/db/query.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>
#include <chrono>

using namespace jrx::db;
using jrx::db::test::Via;

namespace {

class ConnectAheadTest : public ::testing::TestWithParam<Via> {
protected:
    void SetUp() override { observer = test::openConnection(Via::Libpq, QStringLiteral("postgres")); }
    void TearDown() override { dropConnectionsMadeAhead(); }

    // The server's sessions on a database that began after the observer's.
    QSet<int> newerSessions(const QString& database)
    {
        Query q;
        q.setConnection(observer.get());
        q.setSql({"select a.pid from pg_stat_activity a, pg_stat_activity me",
                  "where me.pid = pg_backend_pid() and a.datname = :db and a.backend_start > me.backend_start"});
        q.setParamText("db", database);
        q.open();
        QSet<int> pids;
        for (q.first(); !q.eof(); q.next())
            pids.insert(q.fieldAsInteger("pid"));
        return pids;
    }

    // Polls until the condition on the sessions holds, or ten seconds pass.
    template <typename Condition>
    QSet<int> awaitSessions(const QString& database, Condition holds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        QSet<int> pids = newerSessions(database);
        while (!holds(pids) && std::chrono::steady_clock::now() < deadline) {
            QThread::msleep(20);
            pids = newerSessions(database);
        }
        return pids;
    }

    static int backendPid(Connection& connection)
    {
        Query q;
        q.setConnection(&connection);
        q.setSql({"select pg_backend_pid() pid"});
        q.open();
        return q.fieldAsInteger("pid");
    }

    std::unique_ptr<Connection> observer;
};

TEST_P(ConnectAheadTest, OpenTakesOverTheSessionMadeAheadWithEqualSettings)
{
    if (GetParam() == Via::Odbc)
        GTEST_SKIP() << "ODBC sessions are not made ahead";
    const ConnectionSettings settings = test::settingsFor(GetParam(), QStringLiteral("shop01"));
    connectAhead(settings);
    const QSet<int> ahead = awaitSessions("shop01", [](const QSet<int>& pids) { return !pids.isEmpty(); });
    ASSERT_EQ(ahead.size(), 1);

    Connection connection;
    connection.settings() = settings;
    connection.open();
    EXPECT_TRUE(connection.connected());
    EXPECT_EQ(backendPid(connection), *ahead.begin());
    EXPECT_EQ(newerSessions("shop01"), ahead); // nothing opened besides
}

TEST_P(ConnectAheadTest, OtherSettingsConnectAfreshAndTheUntakenSessionIsDropped)
{
    if (GetParam() == Via::Odbc)
        GTEST_SKIP() << "ODBC sessions are not made ahead";
    connectAhead(test::settingsFor(GetParam(), QStringLiteral("jrx_config_mkp")));
    const QSet<int> ahead = awaitSessions("jrx_config_mkp", [](const QSet<int>& pids) { return !pids.isEmpty(); });
    ASSERT_EQ(ahead.size(), 1);

    auto shop = test::openConnection(GetParam(), QStringLiteral("shop01"));
    EXPECT_FALSE(ahead.contains(backendPid(*shop)));

    dropConnectionsMadeAhead();
    EXPECT_TRUE(awaitSessions("jrx_config_mkp", [](const QSet<int>& pids) { return pids.isEmpty(); }).isEmpty());
}

// An ODBC driver sets the process's locale while it connects: on a thread
// of its own it would change it under the thread that opens.
TEST_P(ConnectAheadTest, OdbcSessionsAreNotMadeAheadButWhereTheyAreOpened)
{
    if (GetParam() != Via::Odbc)
        GTEST_SKIP() << "libpq sessions are made ahead";
    const ConnectionSettings settings = test::settingsFor(GetParam(), QStringLiteral("shop01"));
    connectAhead(settings);
    QThread::msleep(500); // a session made ahead starts within a few milliseconds
    Query before;
    before.setConnection(observer.get());
    before.setSql({"select clock_timestamp()::text as at"});
    before.open();

    Connection connection;
    connection.settings() = settings;
    connection.open();
    // Other tests' sessions come and go on the same server: only this
    // session's own start tells.
    Query started;
    started.setConnection(observer.get());
    started.setSql({"select backend_start >= :before::timestamptz as fresh from pg_stat_activity where pid = :pid"});
    started.setParamText("before", before.fieldAsText("at"));
    started.setParamInteger("pid", backendPid(connection));
    started.open();
    EXPECT_TRUE(started.fieldAsBool("fresh")) << "the session was made before open() was called";
}

TEST_P(ConnectAheadTest, AFailureAheadIsRaisedByOpenWithoutThePassword)
{
    ConnectionSettings settings = test::settingsFor(GetParam(), QStringLiteral("shop01"));
    settings.password = QStringLiteral("not-the-Passw0rd");
    connectAhead(settings);

    Connection connection;
    connection.settings() = settings;
    try {
        connection.open();
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains("cannot connect to database")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(settings.password));
    }
    EXPECT_FALSE(connection.connected());
}

INSTANTIATE_TEST_SUITE_P(Drivers, ConnectAheadTest, ::testing::Values(Via::Libpq, Via::Odbc), test::viaName);

} // namespace
