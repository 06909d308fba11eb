#include "company_fixture.h"

#include "company/Fr_DM.h"
#include "platform/db/stored_proc.h"

using namespace jrx::test;

namespace {

// Balance records of the branch TB-ก only, which the demo data does not use.
class CustomerBalanceTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // Registered before the test body runs, so a body that stops early has its rows covered
        // too.
        atEnd(QStringLiteral("delete from customerbalance where branchcode = 'TB-ก'"));
        startModule();
    }

    // "balance chqdue chqwait chqrtd" of a customer's record for a day, or ""
    // when there is none.
    QString record(int customer, const QString& isoDay)
    {
        // concat_ws leaves out nulls, so a null amount would shorten the text and fail the
        // comparison instead of passing as zero.
        return scalar(QStringLiteral("select concat_ws(' ', balance, chqdue, chqwait, chqrtd) from customerbalance"
                                     " where branchcode = 'TB-ก' and customer = %1 and balancedate = '%2'")
                          .arg(customer)
                          .arg(isoDay))
            .toString();
    }
};

TEST_F(CustomerBalanceTest, MovingADocumentToAnotherCustomerTakesItsAmountsOffTheFirst)
{
    // Counted after the module has started, so the procedure objects it keeps are in both counts.
    const auto procsBefore = DM->findChildren<jrx::db::StoredProc*>().size();
    // The branch comes padded and in small letters but must land under TB-ก, and the 9:30 must not
    // keep the record from being found by its plain day.
    EXPECT_TRUE(DM->UpdateCustomerBalance(QStringLiteral(" tb-ก "), 7, 5, day(2026, 12, 2, 9, 30), day(2026, 11, 15),
                                          100, 80, 10, 8, 20, 16, 30, 24.5));
    // Customer 5 had no record, so one is created holding zero less the old amounts, such as 0 -
    // 24.5 = -24.50.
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
    // A row of zeros differs from the empty text of a missing row, which is how the first call
    // shows.
    EXPECT_EQ(record(5, "2026-11-15"), "0.00 0.00 0.00 0.00");
    EXPECT_EQ(record(7, "2026-12-02"), "100.00 0.00 0.00 0.00");

    // The same document saved again unchanged: taken back, then applied.
    EXPECT_TRUE(DM->UpdateCustomerBalance(QStringLiteral("TB-ก"), 7, 7, day(2026, 12, 2), day(2026, 12, 2), 100, 100, 0,
                                          0, 0, 0, 0, 0));
    // 100 - 100 + 100 = 100; applying without taking back would give 200, taking back alone 0.
    EXPECT_EQ(record(7, "2026-12-02"), "100.00 0.00 0.00 0.00");
}

} // namespace
