// The libpq driver behind a pooler that hands each transaction the next free
// server connection (the private PgBouncer in transaction mode).
#include "services/db/connection_gate.h"
#include "services/db/db_error.h"
#include "services/db/driver.h"
#include "services/db/query.h"
#include "services/db/stored_proc.h"
#include "support/test_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace jrx::db;
using jrx::test::openPooledConnection;
using jrx::test::openWholePool;

namespace {

class PoolerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        openWholePool(QStringLiteral("shop01"));
        openWholePool(QStringLiteral("jrx_config_mkp"));
    }

    static std::unique_ptr<Query> query(Connection& connection, const QStringList& lines)
    {
        auto q = std::make_unique<Query>();
        q->setConnection(&connection);
        q->setSql(lines);
        return q;
    }
};

// What makes the rest of this file mean anything: one client's statements do
// land on different server connections.
TEST_F(PoolerTest, OneClientsStatementsRunOnTheServerConnectionsInTurn)
{
    auto shop = openPooledConnection(QStringLiteral("shop01"));
    auto backend = query(*shop, {"select pg_backend_pid() pid"});
    QSet<int> seen;
    for (int i = 0; i < 4; ++i) {
        backend->open();
        seen.insert(backend->fieldAsInteger("pid"));
    }
    EXPECT_EQ(seen.size(), jrx::test::serviceEnv("JRX_PGBOUNCER_POOL").toInt());
}

TEST_F(PoolerTest, StatementsRunOnlyWhenTheDriverIsToldOfThePooler)
{
    for (const bool told : {true, false}) {
        SCOPED_TRACE(told ? "told of the pooler" : "not told");
        auto shop = openPooledConnection(QStringLiteral("shop01"), told);
        auto tax = query(*shop, {"Select Id, Code, Rate ", "From Tax ", "Where (Id = :GetCode)"});
        const auto rateOf = [&](int id) {
            tax->setParamInteger("GetCode", id);
            tax->open();
            return tax->fieldAsFloat("rate");
        };
        if (told) {
            for (int round = 0; round < 3; ++round)
                EXPECT_EQ(rateOf(1), 7.0L);
        } else {
            // The first run carries its preparation in its own transaction;
            // a later run lands on another server connection, which lacks it.
            int runs = 0;
            try {
                for (; runs < 4; ++runs)
                    EXPECT_EQ(rateOf(1), 7.0L);
                ADD_FAILURE() << "a named statement ran behind the pooler on every server connection";
            } catch (const DbError& e) {
                EXPECT_EQ(runs, 1);
                EXPECT_TRUE(e.message().contains("prepared statement")) << e.message().toStdString();
            }
        }
    }
}

TEST_F(PoolerTest, ParameterTypesAreWorkedOutOncePerStatementText)
{
    auto shop = openPooledConnection(QStringLiteral("shop01"));
    const int before = ConnectionGate(*shop).driver().preparedCount();
    // Made afresh for each call, as a service makes its queries; the second
    // parameter's place gives the server no type, so it goes as text.
    const QStringList lines{"select count(*) n from tax where (:code is null) or (:other is null and code = 'V7')"};
    for (const bool codeIsNull : {false, true, false, true}) {
        auto q = query(*shop, lines);
        if (codeIsNull)
            q->setParam("code", Value{});
        else
            q->setParamText("code", "x");
        q->open();
        EXPECT_EQ(q->fieldAsInteger("n"), codeIsNull ? 3 : 1);
    }
    EXPECT_EQ(ConnectionGate(*shop).driver().preparedCount() - before, 1);
}

TEST_F(PoolerTest, AProcedureIsDescribedOnceAndCalledOnAnyServerConnection)
{
    auto config = openPooledConnection(QStringLiteral("jrx_config_mkp"));
    const struct {
        int user;
        const char* code;
        const char* deleteRight;
    } cases[] = {{7, "WANNA", "N"}, {4242, "", "N"}, {7, "WANNA", "N"}};
    int preparedAfterFirst = -1;
    for (const auto& c : cases) {
        StoredProc caption;
        caption.setConnection(config.get());
        caption.setProcName("MENUCAPTION");
        caption.prepare();
        caption.setParamInteger("getmenuid", 12);
        caption.setParamInteger("getuserid", c.user);
        caption.execProc();
        EXPECT_EQ(caption.paramAsText("putusercode"), c.code) << "user " << c.user;
        EXPECT_EQ(caption.paramAsText("putdelete_r"), c.deleteRight) << "user " << c.user;
        if (preparedAfterFirst < 0)
            preparedAfterFirst = ConnectionGate(*config).driver().preparedCount();
    }
    EXPECT_EQ(ConnectionGate(*config).driver().preparedCount(), preparedAfterFirst) << "the description was kept";
}

// A transaction holds its server connection to its end, so what it made is
// there for each of its statements.
TEST_F(PoolerTest, ATransactionKeepsItsServerConnectionToTheEnd)
{
    auto shop = openPooledConnection(QStringLiteral("shop01"));
    auto backend = query(*shop, {"select pg_backend_pid() pid"});
    jrx::test::execSql(*shop, "begin");
    backend->open();
    const int pid = backend->fieldAsInteger("pid");
    jrx::test::execSql(*shop, "create temporary table pooled_probe (n int) on commit drop");
    jrx::test::execSql(*shop, "insert into pooled_probe values (1), (2)");
    for (int i = 0; i < 3; ++i) {
        backend->open();
        EXPECT_EQ(backend->fieldAsInteger("pid"), pid);
    }
    EXPECT_EQ(jrx::test::scalarSql(*shop, "select count(*) from pooled_probe").toInt(), 2);
    jrx::test::execSql(*shop, "rollback");
}

} // namespace
