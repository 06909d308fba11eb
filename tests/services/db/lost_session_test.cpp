// Calls when the link to the server stalls, goes down or loses its session:
// the private PostgreSQL behind a TCP forwarder the tests pause and cut.
#include "db_fixture.h"

#include "services/db/db_error.h"
#include "services/db/query.h"
#include "services/db/stored_proc.h"

#include "support/tcp_forwarder.h"
#include "support/test_db.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <functional>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using namespace jrx::db;
using jrx::db::test::Via;
using jrx::test::backendPid;
using jrx::test::execSql;
using jrx::test::onceSessionIs;
using jrx::test::scalarSql;
using jrx::test::TcpForwarder;

namespace {

constexpr int kCallTimeoutSec = 2;
const QString kDeadlineError = QStringLiteral("the database server did not answer within 2 s");

class LostSession : public ::testing::TestWithParam<Via> {
protected:
    void SetUp() override
    {
        observer = test::openConnection(Via::Libpq, QStringLiteral("postgres"));
        forwarder = std::make_unique<TcpForwarder>(jrx::test::pgSocketFile());
    }

    // A connection through the forwarder, bounded as a deployment bounds it.
    std::unique_ptr<Connection> connectThroughLink()
    {
        auto connection = std::make_unique<Connection>();
        connection->settings() = test::settingsFor(GetParam(), QStringLiteral("postgres"));
        connection->settings().server = QStringLiteral("127.0.0.1");
        connection->settings().port = forwarder->port();
        connection->settings().callTimeoutSec = kCallTimeoutSec;
        connection->settings().keepaliveIdleSec = 1;
        connection->open();
        return connection;
    }

    // The table the statements of these tests write to, made by whichever
    // test needs it first.
    void makeProbeTable()
    {
        Query setup;
        setup.setConnection(observer.get());
        // Both drivers' cases run at once, and two sessions creating the same
        // table "if not exists" can both find it missing: the second then fails
        // on the catalogue's unique key. The lock makes one wait for the other.
        setup.setSql({QStringLiteral("do $$ begin"),
                      QStringLiteral("  perform pg_advisory_xact_lock(hashtext('jrx_lost_session_probe'));"),
                      QStringLiteral("  create table if not exists jrx_lost_session_probe (token text, pid int);"),
                      QStringLiteral("end $$")});
        setup.execSQL();
    }

    // The rows a statement wrote with this token.
    int rowsOf(const QString& token)
    {
        Query rows;
        rows.setConnection(observer.get());
        rows.setSql({QStringLiteral("select count(*) from jrx_lost_session_probe where token = :t")});
        rows.setParamText(QStringLiteral("t"), token);
        rows.open();
        return rows.fieldAsInteger(QStringLiteral("count"));
    }

    bool activeOnServer(int pid)
    {
        return scalarSql(
                   *observer,
                   QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and state = 'active'").arg(pid))
                   .toInt() > 0;
    }

    std::unique_ptr<Connection> observer;
    std::unique_ptr<TcpForwarder> forwarder;
};

// What the kernel holds for this process's TCP socket to 127.0.0.1:port.
struct TcpOptions {
    int keepalive = 0;
    int keepaliveIdleSec = 0;
    int userTimeoutMs = 0;
};

std::optional<TcpOptions> ownSocketTo(quint16 port)
{
    for (const QString& entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = entry.toInt();
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
            ntohs(peer.sin_port) != port || peer.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
            continue;
        TcpOptions options;
        socklen_t size = sizeof(int);
        getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &options.keepalive, &size);
        size = sizeof(int);
        getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &options.keepaliveIdleSec, &size);
        size = sizeof(int);
        getsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &options.userTimeoutMs, &size);
        return options;
    }
    return std::nullopt;
}

TEST_P(LostSession, TcpLinkIsProbedWhenIdleAndBoundedWhenUnacknowledged)
{
    auto connection = connectThroughLink();
    const std::optional<TcpOptions> options = ownSocketTo(forwarder->port());
    ASSERT_TRUE(options) << "no socket of this process leads to the forwarder";
    EXPECT_EQ(options->keepalive, 1);
    EXPECT_EQ(options->keepaliveIdleSec, 1);
    EXPECT_EQ(options->userTimeoutMs, kCallTimeoutSec * 1000);
}

// A stall the network acknowledges (as the forwarder's kernel does) is
// bounded by the layer's own deadline, which libpq's driver keeps; through
// ODBC the driver's timeouts bound what the network does not acknowledge.
class StalledLink : public LostSession { };

TEST_P(StalledLink, EndsTheNextCallWithTheDeadlineError)
{
    auto connection = connectThroughLink();
    EXPECT_EQ(scalarSql(*connection, QStringLiteral("select 1")).toInt(), 1);

    forwarder->pause();
    try {
        scalarSql(*connection, QStringLiteral("select 2"));
        ADD_FAILURE() << "a call over the stalled link returned";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), kDeadlineError);
    }
    forwarder->resume();
    EXPECT_EQ(scalarSql(*connection, QStringLiteral("select 3")).toInt(), 3); // connected afresh
}

// A server that takes the connection but never answers its start-up.
TEST_P(StalledLink, AConnectThatGetsNoAnswerEndsWithinTheConnectTimeout)
{
    forwarder->pause();
    try {
        connectThroughLink();
        ADD_FAILURE() << "a connect over the stalled link returned";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), "cannot connect to database: timeout expired");
    }
    forwarder->resume();
    auto connection = connectThroughLink();
    EXPECT_EQ(scalarSql(*connection, QStringLiteral("select 4")).toInt(), 4);
}

TEST_P(LostSession, StatementBeyondTheDeadlineIsCancelledAndTheSessionKept)
{
    auto connection = connectThroughLink();
    const int pid = backendPid(*connection);
    try {
        scalarSql(*connection, QStringLiteral("select pg_sleep(600)"));
        ADD_FAILURE() << "pg_sleep(600) returned";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), kDeadlineError);
    }
    EXPECT_FALSE(activeOnServer(pid)) << "the statement still runs on the server";
    EXPECT_EQ(backendPid(*connection), pid);
}

// How a session is lost between two calls.
enum class Loss { Terminated, LinkDropped, LinkRestarted };

struct LossCase {
    const char* name;
    Loss loss;
};

const LossCase kLosses[] = {
    {"terminated by the server", Loss::Terminated},
    {"link dropped", Loss::LinkDropped},
    {"link down and up again", Loss::LinkRestarted},
};

// One call of each kind the layer makes; each gives the backend that ran it.
struct CallCase {
    const char* name;
    std::function<int(Connection&, const QString& token)> call;
};

const CallCase kCalls[] = {
    {"query",
     [](Connection& c, const QString&) { return scalarSql(c, QStringLiteral("select pg_backend_pid()")).toInt(); }},
    {"statement",
     [](Connection& c, const QString& token) {
         Query q;
         q.setConnection(&c);
         q.setSql(
             {QStringLiteral("insert into jrx_lost_session_probe (token, pid) values (:token, pg_backend_pid())")});
         q.setParamText(QStringLiteral("token"), token);
         q.execSQL();
         return scalarSql(c, QStringLiteral("select pg_backend_pid()")).toInt();
     }},
    {"procedure",
     [](Connection& c, const QString&) {
         StoredProc proc;
         proc.setConnection(&c);
         proc.setProcName(QStringLiteral("pg_backend_pid"));
         proc.execProc();
         return proc.paramAsInteger(QStringLiteral("result"));
     }},
};

TEST_P(LostSession, SessionTerminatedWhileItsStatementRunsIsRecoveredByThatCall)
{
    auto connection = connectThroughLink();
    const int before = backendPid(*connection);
    // The server ends the session once its statement is seen running.
    std::thread terminator = onceSessionIs(before, QStringLiteral("state = 'active' and query like '%pg_sleep%'"),
                                           [before] { jrx::test::terminateBackend(before); });
    int answer = 0;
    try {
        answer = scalarSql(*connection, QStringLiteral("select 42 from pg_sleep(1)")).toInt();
    } catch (const DbError& e) {
        ADD_FAILURE() << "the call failed: " << e.sqlState().toStdString() << " " << e.message().toStdString();
    }
    terminator.join();
    EXPECT_EQ(answer, 42);
    EXPECT_NE(backendPid(*connection), before);
}

TEST_P(LostSession, SessionLostBetweenCallsIsRecoveredByTheNextCall)
{
    makeProbeTable();
    auto connection = connectThroughLink();
    for (const LossCase& loss : kLosses) {
        for (const CallCase& call : kCalls) {
            // psqlODBC crashes describing a procedure on a session the server
            // ended; the SQL Server provider's ODBC driver is not affected.
            if (GetParam() == Via::Odbc && QLatin1String(call.name) == QLatin1String("procedure"))
                continue;
            SCOPED_TRACE(std::string(loss.name) + ", " + call.name);
            const QString token = QStringLiteral("%1 %2 %3 %4")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(test::viaName({GetParam(), 0}).c_str(), loss.name, call.name);
            const int before = backendPid(*connection);
            switch (loss.loss) {
            case Loss::Terminated:
                jrx::test::terminateBackend(before);
                break;
            case Loss::LinkDropped:
                forwarder->dropConnections();
                break;
            case Loss::LinkRestarted:
                forwarder->restart();
                break;
            }
            int after = 0;
            try {
                after = call.call(*connection, token);
            } catch (const DbError& e) {
                ADD_FAILURE() << "the call failed: " << e.sqlState().toStdString() << " " << e.message().toStdString();
                continue;
            }
            EXPECT_NE(after, 0);
            EXPECT_NE(after, before);
            // A statement runs once, on the new session.
            Query rows;
            rows.setConnection(observer.get());
            rows.setSql(
                {QStringLiteral("select count(*) n, max(pid) pid from jrx_lost_session_probe where token = :t")});
            rows.setParamText(QStringLiteral("t"), token);
            rows.open();
            const bool inserts = QLatin1String(call.name) == QLatin1String("statement");
            EXPECT_EQ(rows.fieldAsInteger(QStringLiteral("n")), inserts ? 1 : 0);
            if (inserts) {
                EXPECT_EQ(rows.fieldAsInteger(QStringLiteral("pid")), after);
            }
        }
    }
    Query cleanup;
    cleanup.setConnection(observer.get());
    cleanup.setSql({QStringLiteral("delete from jrx_lost_session_probe where token like :p")});
    cleanup.setParamText(QStringLiteral("p"),
                         QString::number(QCoreApplication::applicationPid()) + QStringLiteral(" %"));
    cleanup.execSQL();
}

// A link that breaks while the statement runs leaves unknown whether the
// server did it: only a read, which changed nothing, is run again. Through
// ODBC a link failure is all the driver tells, so libpq's driver alone
// tells the two apart.
class BrokenLink : public LostSession { };

TEST_P(BrokenLink, WhileAStatementRunsOnlyAReadIsRunAgain)
{
    makeProbeTable();
    for (const bool writes : {false, true}) {
        SCOPED_TRACE(writes ? "a statement that writes" : "a read");
        auto connection = connectThroughLink();
        const int before = backendPid(*connection);
        const QString token = QStringLiteral("%1 %2 broken link")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(test::viaName({GetParam(), 0}).c_str());
        Query statement;
        statement.setConnection(connection.get());
        statement.setSql({writes ? QStringLiteral("insert into jrx_lost_session_probe values (:token, 0)")
                                 : QStringLiteral("select count(*) from jrx_lost_session_probe where token = :token")});
        // Run once before, so that the server has it prepared: the run under
        // test is the statement's own, not the driver's preparation.
        statement.setParamText(QStringLiteral("token"), token + QStringLiteral(" before"));
        writes ? statement.execSQL() : statement.open();
        statement.setParamText(QStringLiteral("token"), token);
        // The statement waits on the table, which another session holds until
        // the link is cut; then it runs to its end.
        auto holder = test::openConnection(Via::Libpq, QStringLiteral("postgres"));
        execSql(*holder, QStringLiteral("begin"));
        execSql(*holder, QStringLiteral("lock table jrx_lost_session_probe"));
        std::thread cutter = onceSessionIs(before, QStringLiteral("wait_event_type = 'Lock'"), [this, &holder] {
            forwarder->dropConnections();
            execSql(*holder, QStringLiteral("rollback"));
        });
        try {
            if (writes) {
                statement.execSQL();
                ADD_FAILURE() << "the statement whose link broke returned";
            } else {
                statement.open();
                EXPECT_EQ(statement.fieldAsInteger(QStringLiteral("count")), 0);
            }
        } catch (const DbError& e) {
            EXPECT_TRUE(writes) << "the read failed: " << e.message().toStdString();
        }
        cutter.join();
        if (writes) {
            // The server did the statement, and ended the session when it could
            // not answer: the row is there, once.
            while (activeOnServer(before))
                std::this_thread::yield();
            EXPECT_EQ(rowsOf(token), 1);
            execSql(*observer, QStringLiteral("delete from jrx_lost_session_probe where token like '%1%'").arg(token));
        }
        EXPECT_NE(backendPid(*connection), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, LostSession, ::testing::Values(Via::Libpq, Via::Odbc), test::viaName);
INSTANTIATE_TEST_SUITE_P(Drivers, StalledLink, ::testing::Values(Via::Libpq), test::viaName);
INSTANTIATE_TEST_SUITE_P(Drivers, BrokenLink, ::testing::Values(Via::Libpq, Via::Odbc), test::viaName);

} // namespace
