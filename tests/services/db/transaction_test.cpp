#include "db_fixture.h"

#include "services/db/db_error.h"
#include "services/db/query.h"
#include "services/db/unit_of_work.h"

#include "support/test_db.h"

#include <gtest/gtest.h>

using namespace jrx::db;
using jrx::db::test::Via;

namespace {

// A connection under test and an onlooker on a session of its own, which
// sees only what the server has committed.
class TransactionTest : public ::testing::TestWithParam<Via> {
protected:
    void SetUp() override
    {
        onlooker = test::openConnection(Via::Libpq, QStringLiteral("shop01"));
        run(*onlooker, "drop table if exists transaction_probe");
        run(*onlooker, "create table transaction_probe (id integer primary key)");
        shop = test::openConnection(GetParam(), QStringLiteral("shop01"));
    }
    void TearDown() override
    {
        shop.reset();
        run(*onlooker, "drop table if exists transaction_probe");
    }

    static void run(Connection& connection, const QString& sql)
    {
        Query q;
        q.setConnection(&connection);
        q.setSql({sql});
        q.execSQL();
    }
    static void insert(Connection& connection, int id)
    {
        Query q;
        q.setConnection(&connection);
        q.setSql({QStringLiteral("insert into transaction_probe (id) values (:id)")});
        q.setParamInteger(QStringLiteral("id"), id);
        q.execSQL();
    }
    // The ids the onlooker sees, in order.
    QList<int> committedIds()
    {
        Query q;
        q.setConnection(onlooker.get());
        q.setSql({QStringLiteral("select id from transaction_probe order by id")});
        q.open();
        QList<int> ids;
        for (; !q.eof(); q.next())
            ids.append(q.fieldAsInteger(QStringLiteral("id")));
        return ids;
    }
    std::unique_ptr<Connection> onlooker;
    std::unique_ptr<Connection> shop;
};

TEST_P(TransactionTest, WorkIsSeenByOthersOnlyOnceCommittedAndRollbackUndoesIt)
{
    struct Case {
        bool commit;
        QList<int> seenAfterwards;
    };
    for (const Case& c : {Case{true, {1, 2}}, Case{false, {}}}) {
        SCOPED_TRACE(c.commit ? "commit" : "rollback");
        run(*onlooker, "delete from transaction_probe");
        EXPECT_FALSE(shop->InTransaction());
        shop->StartTransaction();
        EXPECT_TRUE(shop->InTransaction());
        insert(*shop, 1);
        insert(*shop, 2);
        EXPECT_EQ(committedIds(), QList<int>{});
        if (c.commit)
            shop->Commit();
        else
            shop->Rollback();
        EXPECT_FALSE(shop->InTransaction());
        EXPECT_EQ(committedIds(), c.seenAfterwards);
        // Autocommit again: the next statement takes effect at once.
        insert(*shop, 3);
        EXPECT_EQ(committedIds().count(3), 1);
    }
}

TEST_P(TransactionTest, OneTransactionAtATimeAndEndingNoneIsToldOrHarmless)
{
    shop->StartTransaction();
    EXPECT_THROW(shop->StartTransaction(), DbError);
    EXPECT_TRUE(shop->InTransaction());
    shop->Rollback();
    EXPECT_THROW(shop->Commit(), DbError);
    shop->Rollback();
    EXPECT_FALSE(shop->InTransaction());

    // A closed connection is connected by StartTransaction.
    shop->close();
    shop->StartTransaction();
    EXPECT_TRUE(shop->connected());
    insert(*shop, 7);
    shop->Commit();
    EXPECT_EQ(committedIds(), QList<int>{7});
}

TEST_P(TransactionTest, ASessionLostInsideATransactionUndoesItAndNothingRunsOutsideIt)
{
    shop->StartTransaction();
    insert(*shop, 1);
    jrx::test::terminateBackend(jrx::test::backendPid(*shop));

    // The statement after the loss must neither reconnect nor take effect alone.
    EXPECT_THROW(insert(*shop, 2), DbError);
    EXPECT_TRUE(shop->InTransaction());
    EXPECT_THROW(insert(*shop, 3), DbError);
    EXPECT_THROW(shop->Commit(), DbError);
    EXPECT_FALSE(shop->InTransaction());
    EXPECT_EQ(committedIds(), QList<int>{});

    // Once the host has ended the transaction, a query connects again.
    insert(*shop, 4);
    EXPECT_EQ(committedIds(), QList<int>{4});

    // Rollback after a loss only forgets the transaction.
    shop->StartTransaction();
    insert(*shop, 5);
    jrx::test::terminateBackend(jrx::test::backendPid(*shop));
    EXPECT_NO_THROW(shop->Rollback());
    EXPECT_FALSE(shop->InTransaction());
    EXPECT_EQ(committedIds(), QList<int>{4});
}

// How the host opens and ends its transaction: by the connection's calls, or
// by statements of its own.
struct HostTransaction {
    const char* name;
    bool byStatements;
};

const HostTransaction kHostTransactions[] = {
    {"StartTransaction, Commit, Rollback", false},
    {"begin, commit, rollback statements", true},
};

TEST_P(TransactionTest, TheHostsTransactionIsTheHostsHoweverItWasOpenedAndItsLossIsTold)
{
    const auto hostRuns = [this](const HostTransaction& host, const char* step) {
        const QString statement = QString::fromLatin1(step);
        if (host.byStatements)
            run(*shop, statement);
        else if (statement == u"begin")
            shop->StartTransaction();
        else if (statement == u"commit")
            shop->Commit();
        else
            shop->Rollback();
    };
    for (const HostTransaction& host : kHostTransactions) {
        SCOPED_TRACE(host.name);
        run(*onlooker, "delete from transaction_probe");
        hostRuns(host, "begin");
        EXPECT_TRUE(shop->InTransaction());
        insert(*shop, 1);
        {
            // A service's own unit of work inside: it decides nothing.
            UnitOfWork unit(*shop);
            insert(*shop, 2);
            unit.commit();
        }
        EXPECT_TRUE(shop->InTransaction());
        EXPECT_EQ(committedIds(), QList<int>{});

        // The server ends the session while its statement waits on a row
        // another session holds, which it lets go at once.
        auto holder = jrx::test::openTestConnection(QStringLiteral("shop01"));
        run(*holder, "begin");
        insert(*holder, 3);
        const int before = jrx::test::backendPid(*shop);
        std::thread terminator =
            jrx::test::onceSessionIs(before, QStringLiteral("wait_event_type = 'Lock'"), [before, &holder] {
                jrx::test::terminateBackend(before);
                run(*holder, "rollback");
            });
        try {
            insert(*shop, 3);
            ADD_FAILURE() << "the statement of the lost session returned";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), "the connection was lost during a transaction; its work is undone");
        }
        terminator.join();
        EXPECT_TRUE(shop->InTransaction());
        EXPECT_THROW(insert(*shop, 4), DbError);
        try {
            hostRuns(host, "commit");
            ADD_FAILURE() << "the commit of the lost transaction succeeded";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), "the connection was lost; the transaction's work is undone");
        }
        EXPECT_FALSE(shop->InTransaction());
        EXPECT_EQ(committedIds(), QList<int>{});

        // Then the next statement runs on a new session, by itself.
        insert(*shop, 5);
        EXPECT_EQ(committedIds(), QList<int>{5});
        EXPECT_NE(jrx::test::backendPid(*shop), before);

        // A rollback after a loss only ends the transaction.
        hostRuns(host, "begin");
        insert(*shop, 6);
        jrx::test::terminateBackend(jrx::test::backendPid(*shop));
        EXPECT_NO_THROW(hostRuns(host, "rollback"));
        EXPECT_FALSE(shop->InTransaction());
        insert(*shop, 7);
        EXPECT_EQ(committedIds(), (QList<int>{5, 7}));

        // Ended on a live session, it is over and its work kept.
        hostRuns(host, "begin");
        insert(*shop, 8);
        hostRuns(host, "commit");
        EXPECT_FALSE(shop->InTransaction());
        EXPECT_EQ(committedIds(), (QList<int>{5, 7, 8}));
    }
}

TEST_P(TransactionTest, AUnitOfWorkIsAtomicAloneAndLeavesTheDecisionToAnOpenTransaction)
{
    struct Case {
        const char* name;
        bool hostTransaction;
        bool hostCommits;
        bool unitCommits;
        QList<int> seenAfterwards;
    };
    const Case cases[] = {
        {"alone, committed", false, false, true, {1, 2}},
        {"alone, ended early", false, false, false, {}},
        {"in the host's transaction, host commits", true, true, false, {1, 2}},
        {"in the host's transaction, host rolls back", true, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(*onlooker, "delete from transaction_probe");
        if (c.hostTransaction)
            shop->StartTransaction();
        {
            UnitOfWork unit(*shop);
            EXPECT_TRUE(shop->InTransaction());
            insert(*shop, 1);
            insert(*shop, 2);
            if (c.unitCommits)
                unit.commit();
        }
        EXPECT_EQ(shop->InTransaction(), c.hostTransaction);
        if (c.hostTransaction) {
            EXPECT_EQ(committedIds(), QList<int>{});
            if (c.hostCommits)
                shop->Commit();
            else
                shop->Rollback();
        }
        EXPECT_EQ(committedIds(), c.seenAfterwards);
    }
}

TEST_P(TransactionTest, AUnitOfWorkEndedByAnErrorLeavesNothingOfItsWork)
{
    try {
        UnitOfWork unit(*shop);
        insert(*shop, 1);
        insert(*shop, 1); // the key is taken
        unit.commit();
        FAIL() << "the second insert should have been refused";
    } catch (const DbError&) {
    }
    EXPECT_FALSE(shop->InTransaction());
    EXPECT_EQ(committedIds(), QList<int>{});
    insert(*shop, 2);
    EXPECT_EQ(committedIds(), QList<int>{2});
}

INSTANTIATE_TEST_SUITE_P(Drivers, TransactionTest, ::testing::Values(Via::Libpq, Via::Odbc), test::viaName);

} // namespace
