#include "company_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/db/connection.h"
#include "services/db/db_error.h"
#include "services/db/stored_proc.h"

#include "support/test_db.h"

#include <limits>
#include <optional>

using namespace jrx::test;
using jrx::TDateTime;

namespace {

// Products 9101 (may not go negative), 9102 (may: "Y") and 9103 ("y", which
// counts as may not); units of 9101: 9101 (1), 9102 (12), 9105 (factor 0).
class StockTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        atEnd("delete from product where id between 9101 and 9199");
        atEnd("delete from productunits where id between 9101 and 9199");
        atEnd("delete from productonhand where productunits between 9101 and 9199");
        exec(
            "insert into product (id, code, negative) values"
            " (9101, 'T9101', 'N'), (9102, 'T9102', 'Y'), (9103, 'T9103', 'y')");
        exec(
            "insert into productunits (id, product, unitname, fraction, barcode) values"
            " (9101, 9101, 'ชิ้น', 1, 'B9101'), (9102, 9101, 'แพ็ค 12', 12, 'B9102'),"
            " (9103, 9102, 'ชิ้น', 1, 'B9103'), (9104, 9103, 'ชิ้น', 1, 'B9104'),"
            " (9105, 9101, 'ZERO', 0, 'B9105')");
        startModule();
    }

    // Stock already on hand in branch HQ, warehouse 1, 2026.
    void seed(int unit, int month, double quantity)
    {
        exec(QStringLiteral(
                 "insert into productonhand values ('HQ', 1, (select product from productunits where id = %1),"
                 " %1, 2026, %2, %3)")
                 .arg(unit)
                 .arg(month)
                 .arg(quantity));
    }

    // The stored quantity of a unit for a month; null when there is no row.
    std::optional<double> stored(int unit, int month, const QString& branch = "HQ")
    {
        const QVariant value =
            scalar(QStringLiteral("select quantity::float8 from productonhand where branchcode = '%1'"
                                  " and warehouse = 1 and productunits = %2 and balanceyear = 2026 and periodno = %3")
                       .arg(branch)
                       .arg(unit)
                       .arg(month));
        return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
    }

    // One line only: the old line is a unit that matches no product.
    bool postNew(int unit, long double quantity, TDateTime date, const QString& branch = "HQ", bool chk = true)
    {
        return DM->UpdateProductOnHand(branch, unit, 0, 1, 1, quantity, 7, date, day(2026, 1, 1), chk);
    }
};

TEST_F(StockTest, AnOldLineOfUnitZeroPostsOnlyTheNewLineInStockUnits)
{
    EXPECT_TRUE(postNew(9102, 5, day(2026, 3, 10)));
    EXPECT_EQ(stored(9102, 3), 60.0);
    EXPECT_EQ(scalar("select count(*) from productonhand where productunits between 9101 and 9199").toInt(), 1);
    EXPECT_TRUE(boxes.empty());
    // Nothing of the call stays with the module.
    EXPECT_EQ(DM->findChildren<jrx::db::StoredProc*>().size(), 1); // SpAddLog
}

TEST_F(StockTest, AProductThatMayGoNegativeIsPostedUntestedEvenForQuantityZero)
{
    EXPECT_TRUE(postNew(9103, 0, day(2026, 3, 10)));
    EXPECT_EQ(stored(9103, 3), 0.0);
    EXPECT_TRUE(postNew(9103, -4, day(2026, 3, 10)));
    EXPECT_EQ(stored(9103, 3), -4.0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(StockTest, QuantityZeroOfATestedProductPostsNothing)
{
    EXPECT_TRUE(postNew(9101, 0, day(2026, 3, 10)));
    EXPECT_EQ(stored(9101, 3), std::nullopt);
}

TEST_F(StockTest, ABalanceOfExactlyZeroIsPosted)
{
    seed(9101, 3, 10);
    EXPECT_TRUE(postNew(9101, -10, day(2026, 3, 15)));
    EXPECT_EQ(stored(9101, 3), 0.0);
    EXPECT_TRUE(boxes.empty());
}

// January holds 5 and March 100: the test reads the balance at the end of the
// line's own month, so January and February refuse a take-out of 6 that
// March allows. ChkNegative decides nothing.
TEST_F(StockTest, TheMonthEndBalanceOfTheLinesMonthDecides)
{
    seed(9101, 1, 5);
    seed(9101, 3, 100);
    const QString refusal = QStringLiteral("Barcode : B9101 ติดลบ (-1 ชิ้น) !!");
    for (bool chk : {true, false}) {
        boxes.clear();
        EXPECT_FALSE(postNew(9101, -6, day(2026, 1, 31, 23, 59), "HQ", chk));
        EXPECT_FALSE(postNew(9101, -6, day(2026, 2, 1), "HQ", chk));
        EXPECT_EQ(boxes, std::vector<ShownBox>(2, styledBox(refusal)));
    }
    EXPECT_EQ(stored(9101, 1), 5.0);
    EXPECT_EQ(stored(9101, 2), std::nullopt);

    EXPECT_TRUE(postNew(9101, -6, day(2026, 3, 1)));
    EXPECT_EQ(stored(9101, 3), 94.0);
    // A product whose flag is "y" is tested as well.
    EXPECT_FALSE(postNew(9104, -1, day(2026, 3, 1)));
}

TEST_F(StockTest, TheRefusalShowsTheBalanceInTheLinesUnitWithThousands)
{
    EXPECT_FALSE(postNew(9102, -1234.5, day(2026, 4, 1)));
    EXPECT_EQ(boxes, std::vector<ShownBox>{styledBox(QStringLiteral("Barcode : B9102 ติดลบ (-1,234.5 แพ็ค 12) !!"))});
    EXPECT_EQ(stored(9102, 4), std::nullopt);
}

TEST_F(StockTest, AUnitWithoutAConversionFactorIsToldInStockUnits)
{
    seed(9105, 4, -2);
    EXPECT_FALSE(postNew(9105, 3, day(2026, 4, 1)));
    EXPECT_EQ(boxes,
              std::vector<ShownBox>{
                  styledBox(QStringLiteral("Barcode : B9105 ติดลบ (-2 หน่วยสต็อก; หน่วย ZERO ไม่มีอัตราแปลงหน่วย) !!"))});
}

TEST_F(StockTest, TheBranchReachesQueryAndPostingTrimmedInCapitals)
{
    seed(9101, 5, 3);
    EXPECT_TRUE(postNew(9101, -3, day(2026, 5, 2), " hq "));
    EXPECT_EQ(stored(9101, 5), 0.0);
    EXPECT_EQ(scalar("select count(*) from productonhand where productunits = 9101 and branchcode <> 'HQ'").toInt(), 0);
}

TEST_F(StockTest, TheOldLineIsPostedFirstAndStaysWhenTheNewLineIsRefused)
{
    // Old line +4, new line -10: after the old line the balance is 4.
    EXPECT_FALSE(DM->UpdateProductOnHand("HQ", 9101, 9101, 1, 1, -10, 4, day(2026, 6, 1), day(2026, 6, 1), true));
    EXPECT_EQ(stored(9101, 6), 4.0);
    EXPECT_EQ(boxes, std::vector<ShownBox>{styledBox(QStringLiteral("Barcode : B9101 ติดลบ (-6 ชิ้น) !!"))});

    // A refused old line stops the call: the new line is not processed. July
    // ends on June's 4 less 5.
    boxes.clear();
    EXPECT_FALSE(DM->UpdateProductOnHand("HQ", 9102, 9101, 1, 1, 1, -5, day(2026, 7, 1), day(2026, 7, 1), true));
    EXPECT_EQ(boxes, std::vector<ShownBox>{styledBox(QStringLiteral("Barcode : B9101 ติดลบ (-1 ชิ้น) !!"))});
    EXPECT_EQ(stored(9102, 7), std::nullopt);
}

TEST_F(StockTest, QuantitiesThatAreNotFiniteAreRefusedBeforeAnythingIsPosted)
{
    // Unit 9106 of product 9102, which may go negative, converts by NaN.
    exec(
        "insert into productunits (id, product, unitname, fraction, barcode) values"
        " (9106, 9102, 'NAN', 'NaN', 'B9106')");
    seed(9103, 3, 5);
    seed(9101, 3, 5);
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    const long double inf = std::numeric_limits<long double>::infinity();
    const struct {
        const char* what;
        int unit;
        int oldUnit;
        long double quantity;
        long double oldQuantity;
    } cases[] = {
        {"a NaN new line after a good old line", 9103, 9103, nan, 1},
        {"an infinite old line", 9103, 9103, 1, inf},
        {"minus infinity on a tested product", 9101, 9101, -inf, 1},
        {"beyond the double precision it travels in", 9103, 9103, 1e400L, 1},
        {"a good quantity in a unit that converts by NaN", 9106, 0, 1, 1},
    };
    // Inside the host's transaction, which it commits, as well as alone:
    // nothing of the call may have reached the server.
    for (const bool hostTransaction : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (hostTransaction ? ", in the host's transaction" : ""));
            if (hostTransaction)
                DM->PGDATA->StartTransaction();
            EXPECT_TRUE(ownErrorOf([&] {
                DM->UpdateProductOnHand("HQ", c.unit, c.oldUnit, 1, 1, c.quantity, c.oldQuantity, day(2026, 3, 10),
                                        day(2026, 3, 10), true);
            }));
            if (hostTransaction)
                DM->PGDATA->Commit();
            EXPECT_EQ(stored(9103, 3), 5.0);
            EXPECT_EQ(stored(9101, 3), 5.0);
            EXPECT_EQ(stored(9106, 3), std::nullopt);
        }
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(DM->PGDATA->InTransaction());
}

TEST_F(StockTest, AFailureOfTheNewLineUndoesThePostingOfTheOldLine)
{
    for (const WriteFault fault : {WriteFault::Error, WriteFault::LostSession}) {
        SCOPED_TRACE(fault == WriteFault::Error ? "error" : "lost session");
        failWrites("productonhand", "new.productunits = 9102", fault);
        // Old line +4 of 9103 (posted untested), new line +1 pack of 9102.
        EXPECT_THROW(DM->UpdateProductOnHand("HQ", 9102, 9103, 1, 1, 1, 4, day(2026, 4, 1), day(2026, 4, 1), true),
                     jrx::db::DbError);
        EXPECT_EQ(stored(9103, 4), std::nullopt);
        EXPECT_EQ(stored(9102, 4), std::nullopt);
        EXPECT_EQ(DM->PGDATA->connected(), fault == WriteFault::Error);
        EXPECT_FALSE(DM->PGDATA->InTransaction());
    }
    exec("drop trigger test_fail_writes on productonhand");
    // The next call connects again and posts both lines.
    EXPECT_TRUE(DM->UpdateProductOnHand("HQ", 9102, 9103, 1, 1, 1, 4, day(2026, 4, 1), day(2026, 4, 1), true));
    EXPECT_EQ(stored(9103, 4), 4.0);
    EXPECT_EQ(stored(9102, 4), 12.0);
}

TEST_F(StockTest, InsideTheHostsTransactionTheHostDecidesWhatIsKept)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        DM->PGDATA->StartTransaction();
        EXPECT_TRUE(DM->UpdateProductOnHand("HQ", 9102, 9103, 1, 1, 1, 4, day(2026, 4, 1), day(2026, 4, 1), true));
        EXPECT_TRUE(DM->PGDATA->InTransaction());
        EXPECT_EQ(stored(9103, 4), std::nullopt) << "not committed by the service";
        if (commit)
            DM->PGDATA->Commit();
        else
            DM->PGDATA->Rollback();
        EXPECT_EQ(stored(9103, 4), commit ? std::optional<double>(4) : std::nullopt);
        EXPECT_EQ(stored(9102, 4), commit ? std::optional<double>(12) : std::nullopt);
    }
}

// A host that opens its transaction with a statement of its own, posts a
// stock line and then a document's balance, whose posting waits on a row
// another till holds when the server ends the session: nothing of the
// transaction is kept, the host is told, and its commit fails.
TEST_F(StockTest, TheHostsOwnTransactionGoesWholeWithItsSessionAndTheHostIsTold)
{
    atEnd("delete from customerbalance where branchcode = 'TB-ก'");
    const auto balance = [this](int customer, const char* isoDay) {
        return scalar(QStringLiteral("select balance::float8 from customerbalance"
                                     " where branchcode = 'TB-ก' and customer = %1 and balancedate = '%2'")
                          .arg(customer)
                          .arg(QLatin1String(isoDay)));
    };
    const auto postBalance = [this] {
        return DM->UpdateCustomerBalance(QStringLiteral("TB-ก"), 7, 5, day(2026, 12, 2), day(2026, 11, 15), 100, 100, 0,
                                         0, 0, 0, 0, 0);
    };
    execSql(*DM->PGDATA, QStringLiteral("begin"));
    EXPECT_TRUE(postNew(9103, 4, day(2026, 4, 1)));

    auto otherTill = openTestConnection(QStringLiteral("shop01"));
    execSql(*otherTill, QStringLiteral("begin"));
    execSql(*otherTill,
            QStringLiteral("insert into customerbalance (branchcode, customer, balancedate, balance,"
                           " chqdue, chqwait, chqrtd) values ('TB-ก', 7, '2026-12-02', 0, 0, 0, 0)"));
    const int session = backendPid(*DM->PGDATA);
    std::thread server = onceSessionIs(session, QStringLiteral("wait_event_type = 'Lock'"), [session, &otherTill] {
        terminateBackend(session);
        execSql(*otherTill, QStringLiteral("rollback"));
    });
    EXPECT_THROW(postBalance(), jrx::db::DbError);
    server.join();
    EXPECT_THROW(execSql(*DM->PGDATA, QStringLiteral("commit")), jrx::db::DbError);

    EXPECT_EQ(stored(9103, 4), std::nullopt);
    EXPECT_TRUE(balance(5, "2026-11-15").isNull());
    EXPECT_TRUE(balance(7, "2026-12-02").isNull());
    // The next call runs by itself on a new session.
    EXPECT_TRUE(postBalance());
    EXPECT_EQ(balance(7, "2026-12-02").toDouble(), 100.0);
    EXPECT_NE(backendPid(*DM->PGDATA), session);
}

} // namespace
