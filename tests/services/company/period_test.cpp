#include "company_fixture.h"

#include "services/company/Fr_DM.h"

using namespace jrx::test;

namespace {

const QString kLocked = QStringLiteral("รอบบัญชีนี้ถูกผ่านรายการบัญชีไปแล้ว ไม่สามารถเพิ่มเติมหรือแก้ไขได้");

struct PeriodCase {
    const char* name;
    std::vector<const char*> rows; // (accountyear, startN, stopN, lockN) ... of accountperiod
    QDateTime date;
    bool canModify;
};

void PrintTo(const PeriodCase& c, std::ostream* os)
{
    *os << c.name;
}

class PeriodTest : public CompanyTest, public ::testing::WithParamInterface<PeriodCase> {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        keepTable("accountperiod");
        exec("delete from accountperiod");
    }
};

TEST_P(PeriodTest, TheFirstPeriodHoldingTheDayDecides)
{
    for (const char* row : GetParam().rows)
        exec(QStringLiteral("insert into accountperiod ") + QString::fromUtf8(row));
    startModule();
    EXPECT_EQ(DM->PeriodCanModify(jrx::TDateTime::fromDateTime(GetParam().date)), GetParam().canModify);
    if (GetParam().canModify)
        EXPECT_TRUE(boxes.empty());
    else
        EXPECT_EQ(boxes, std::vector<ShownBox>{plainBox(kLocked)});
}

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodTest,
    ::testing::Values(
        PeriodCase{"LastDayWithATimeIsInsideAMidnightStop",
                   {"(accountyear, start3, stop3, lock3) values (2030, '2030-03-01', '2030-03-31', 'Y')"},
                   at(2030, 3, 31, 15, 0),
                   false},
        PeriodCase{"AStartLaterThanMidnightMissesItsOwnFirstDay",
                   {"(accountyear, start4, stop4, lock4) values (2030, '2030-04-01 08:00', '2030-04-30', 'Y')"},
                   at(2030, 4, 1, 10, 0),
                   true},
        PeriodCase{"ANullStartReadsAsDayZero",
                   {"(accountyear, stop5, lock5) values (2030, '2030-05-31', 'Y')"},
                   at(2030, 1, 10),
                   false},
        PeriodCase{"ANullStopHoldsNoDate",
                   {"(accountyear, start6, lock6) values (2030, '2030-06-01', 'Y')"},
                   at(2030, 6, 10),
                   true},
        PeriodCase{"ALowerCaseLockDoesNotLock",
                   {"(accountyear, start2, stop2, lock2) values (2030, '2030-02-01', '2030-02-28', 'y')"},
                   at(2030, 2, 10),
                   true},
        PeriodCase{"AnEmptyTableLocksNothing", {}, at(2030, 2, 10), true},
        PeriodCase{"TheLowestNumberedPeriodOfTheNewestYearWins",
                   {"(accountyear, start12, stop12, lock12) values (2030, '2030-12-01', '2030-12-31', 'Y')",
                    "(accountyear, start1, stop1, lock1, start2, stop2, lock2) values"
                    " (2031, '2030-12-01', '2031-01-31', 'N', '2030-12-01', '2031-01-31', 'Y')"},
                   at(2030, 12, 15),
                   true},
        PeriodCase{"TheNewerYearsLockDecides",
                   {"(accountyear, start12, stop12, lock12) values (2030, '2030-12-01', '2030-12-31', 'N')",
                    "(accountyear, start1, stop1, lock1) values (2031, '2030-12-01', '2031-01-31', 'Y')"},
                   at(2030, 12, 15),
                   false}),
    [](const ::testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

// The periods are those read by the first call.
TEST_F(CompanyTest, PeriodLocksAreReadOnce)
{
    keepTable("accountperiod");
    exec("delete from accountperiod");
    exec(
        "insert into accountperiod (accountyear, start1, stop1, lock1) values (2030, '2030-01-01', '2030-01-31', 'N')");
    startModule();
    EXPECT_TRUE(DM->PeriodCanModify(day(2030, 1, 5)));
    exec("update accountperiod set lock1 = 'Y'");
    EXPECT_TRUE(DM->PeriodCanModify(day(2030, 1, 5)));
    EXPECT_TRUE(boxes.empty());
}

} // namespace
