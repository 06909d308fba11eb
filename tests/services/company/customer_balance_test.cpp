#include "company_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/db/connection.h"
#include "services/db/db_error.h"
#include "services/db/stored_proc.h"

#include <limits>

using namespace jrx::test;

namespace {

// Balance records of the branch TB-ก only, which the demo data does not use.
class CustomerBalanceTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        atEnd(QStringLiteral("delete from customerbalance where branchcode = 'TB-ก'"));
        startModule();
    }

    // "balance chqdue chqwait chqrtd" of a customer's record for a day, or ""
    // when there is none.
    QString record(int customer, const QString& isoDay)
    {
        return scalar(QStringLiteral("select concat_ws(' ', balance, chqdue, chqwait, chqrtd) from customerbalance"
                                     " where branchcode = 'TB-ก' and customer = %1 and balancedate = '%2'")
                          .arg(customer)
                          .arg(isoDay))
            .toString();
    }
};

TEST_F(CustomerBalanceTest, MovingADocumentToAnotherCustomerTakesItsAmountsOffTheFirst)
{
    const auto procsBefore = DM->findChildren<jrx::db::StoredProc*>().size();
    EXPECT_TRUE(DM->UpdateCustomerBalance(QStringLiteral(" tb-ก "), 7, 5, day(2026, 12, 2, 9, 30), day(2026, 11, 15),
                                          100, 80, 10, 8, 20, 16, 30, 24.5));
    EXPECT_EQ(record(5, "2026-11-15"), "-80.00 -8.00 -16.00 -24.50");
    EXPECT_EQ(record(7, "2026-12-02"), "100.00 10.00 20.00 30.00");
    EXPECT_EQ(scalar("select count(*) from customerbalance where branchcode = 'TB-ก'").toInt(), 2);
    // The procedure object goes with the call.
    EXPECT_EQ(DM->findChildren<jrx::db::StoredProc*>().size(), procsBefore);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CustomerBalanceTest, BothCallsAreMadeAlsoWithZeroOldAmounts)
{
    EXPECT_TRUE(DM->UpdateCustomerBalance(QStringLiteral("TB-ก"), 7, 5, day(2026, 12, 2), day(2026, 11, 15), 100, 0, 0,
                                          0, 0, 0, 0, 0));
    EXPECT_EQ(record(5, "2026-11-15"), "0.00 0.00 0.00 0.00");
    EXPECT_EQ(record(7, "2026-12-02"), "100.00 0.00 0.00 0.00");

    // The same document saved again unchanged: taken back, then applied.
    EXPECT_TRUE(DM->UpdateCustomerBalance(QStringLiteral("TB-ก"), 7, 7, day(2026, 12, 2), day(2026, 12, 2), 100, 100, 0,
                                          0, 0, 0, 0, 0));
    EXPECT_EQ(record(7, "2026-12-02"), "100.00 0.00 0.00 0.00");
}

TEST_F(CustomerBalanceTest, AFailureOfTheSecondCallUndoesTheFirst)
{
    for (const WriteFault fault : {WriteFault::Error, WriteFault::LostSession}) {
        SCOPED_TRACE(fault == WriteFault::Error ? "error" : "lost session");
        failWrites("customerbalance", "new.branchcode = 'TB-ก' and new.customer = 7", fault);
        EXPECT_THROW(DM->UpdateCustomerBalance(QStringLiteral("TB-ก"), 7, 5, day(2026, 12, 2), day(2026, 11, 15), 100,
                                               100, 0, 0, 0, 0, 0, 0),
                     jrx::db::DbError);
        EXPECT_EQ(record(5, "2026-11-15"), "") << "customer 5 was not credited back";
        EXPECT_EQ(DM->PGDATA->connected(), fault == WriteFault::Error);
        EXPECT_FALSE(DM->PGDATA->InTransaction());
    }
    exec("drop trigger test_fail_writes on customerbalance");
    EXPECT_TRUE(DM->UpdateCustomerBalance(QStringLiteral("TB-ก"), 7, 5, day(2026, 12, 2), day(2026, 11, 15), 100, 100,
                                          0, 0, 0, 0, 0, 0));
    EXPECT_EQ(record(5, "2026-11-15"), "-100.00 0.00 0.00 0.00");
    EXPECT_EQ(record(7, "2026-12-02"), "100.00 0.00 0.00 0.00");
}

TEST_F(CustomerBalanceTest, AmountsThatAreNotFiniteAreRefusedBeforeAnythingIsSent)
{
    const char* const names[] = {"balance", "oldbalance", "chqdue", "oldchqdue",
                                 "chqwait", "oldchqwait", "chqrtd", "oldchqrtd"};
    const long double refusedValues[] = {std::numeric_limits<long double>::quiet_NaN(),
                                         std::numeric_limits<long double>::infinity(),
                                         -std::numeric_limits<long double>::infinity(), 1e400L};
    for (const long double refused : refusedValues) {
        for (int position = 0; position < 8; ++position) {
            SCOPED_TRACE(testing::Message() << names[position] << " = " << double(refused));
            long double a[8] = {100, 80, 10, 8, 20, 16, 30, 24};
            a[position] = refused;
            const auto error = ownErrorOf([&] {
                DM->UpdateCustomerBalance(QStringLiteral("TB-ก"), 7, 5, day(2026, 12, 2), day(2026, 11, 15), a[0], a[1],
                                          a[2], a[3], a[4], a[5], a[6], a[7]);
            });
            EXPECT_TRUE(error && error->contains(QStringLiteral(": %1 is").arg(QLatin1String(names[position]))))
                << error.value_or(QString()).toStdString();
        }
    }
    EXPECT_EQ(scalar("select count(*) from customerbalance where branchcode = 'TB-ก'").toInt(), 0);
    EXPECT_TRUE(boxes.empty());
}

} // namespace
