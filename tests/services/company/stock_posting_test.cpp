// The steps of a stock posting, where one shows what the whole call cannot.

#include "company_fixture.h"

#include "services/company/Fr_DM.h"
#include "services/company/stock_posting.h"
#include "services/db/connection.h"

#include "support/test_db.h"

using namespace jrx::test;

namespace {

class StockPostingTest : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        startModule();
    }
};

// The stock a line locks before its check is its branch's (as the posting
// writes it), warehouse's and product unit's, no more; and the lock belongs to
// the transaction, not to the session, so a till whose session stays open
// holds no stock once its transaction has ended.
TEST_F(StockPostingTest, TheStockLockIsOnePerBranchWarehouseAndUnitAndEndsWithTheTransaction)
{
    DM->PGDATA->StartTransaction();
    const int session = backendPid(*DM->PGDATA);
    const auto locksHeld = [&] {
        return scalar(QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and granted"
                                     " and pid = %1")
                          .arg(session))
            .toInt();
    };
    const struct {
        const char* branch;
        int warehouse;
        int unit;
        int held; // locks of the session once this line's is taken
    } lines[] = {
        {"HQ", 1, 9101, 1}, {" hq ", 1, 9101, 1}, // the same stock
        {"HQ", 2, 9101, 2}, {"HQ", 1, 9102, 3},   {"BR2", 1, 9101, 4},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::Message() << '"' << line.branch << "\", warehouse " << line.warehouse << ", unit "
                                        << line.unit);
        // Each posting's statements go before the transaction ends.
        jrx::company::StockPosting(*DM, QString::fromUtf8(line.branch))
            .lockStock({line.unit, line.warehouse, -1, day(2026, 3, 1)});
        EXPECT_EQ(locksHeld(), line.held);
    }
    DM->PGDATA->Commit();
    EXPECT_EQ(locksHeld(), 0);
    EXPECT_EQ(backendPid(*DM->PGDATA), session);
}

} // namespace
