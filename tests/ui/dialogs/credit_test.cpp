#include "dialogs_fixture.h"

#include "services/JRXLib.h"

#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/db/db_error.h"
#include "services/db/query.h"
#include "ui/dialogs/Fr_Approve.h"

#include "support/modal_driver.h"

#include <QLineEdit>

namespace jrx::test {
namespace {

const QString Shop = QStringLiteral("shop01");
constexpr int32_t Customer1 = 1; // limit 10000, balance 9000
constexpr int32_t Customer2 = 2; // limit 1000, balance 1250

class CreditTest : public DialogsTest {
protected:
    // The module reads the config row once, at its start.
    void startWithLock(const QString& lockValue)
    {
        companySql(QStringLiteral("update config set salelockcredit = %1").arg(lockValue));
        atEnd(Shop, QStringLiteral("update config set salelockcredit = 'Y'"));
        startModules();
        markLog();
    }

    // CreditOk where the authorization dialog, when it comes, is answered by `approve`.
    bool creditOk(int32_t customer, long double total, const std::function<void(TFrApprove&)>& approve)
    {
        bool result = false;
        driveModal([&] { result = DM->CreditOk(customer, total); },
                   [&](QWidget* dialog) {
                       auto* form = qobject_cast<TFrApprove*>(dialog);
                       ASSERT_NE(form, nullptr);
                       approvalAction = form->ActionList;
                       approve(*form);
                   });
        return result;
    }

    static void escape(TFrApprove& form) { pressKey(&form, Qt::Key_Escape); }

    int32_t approvalAction = -1;
};

TEST_F(CreditTest, WithoutTheLockEverySalePasses)
{
    for (const char* lock : {"'N'", "'y'", "''", "null"}) {
        SCOPED_TRACE(lock);
        startWithLock(QLatin1String(lock));
        BoxCatcher boxes;
        EXPECT_TRUE(DM->CreditOk(Customer1, 1000000));
        EXPECT_TRUE(boxes.texts().isEmpty());
        EXPECT_FALSE(DM->QChkCredit->active()) << "the customer was read";
        JRXLibClose();
    }
}

TEST_F(CreditTest, SalesUpToTheLimitPass)
{
    // Balances with satang: 7500.45 of 10000, 0.10 of 0.30, 900.05 (450.02 +
    // 450.03) of 1000.10.
    atEnd(Shop, QStringLiteral("delete from customer where id between 9401 and 9409"));
    atEnd(Shop, QStringLiteral("delete from ivhd where id between 9401 and 9409"));
    companySql(
        QStringLiteral("insert into customer (id, code, creditlimit, delflag) values"
                       " (9401, 'T9401', 10000, 'N'), (9402, 'T9402', 0.30, 'N'), (9403, 'T9403', 1000.10, 'N')"));
    companySql(
        QStringLiteral("insert into ivhd (id, ivno, ivdate, ivtype, customer, total, rcptamount, delflag) values"
                       " (9401, 'T9401', '2026-12-01', 'C', 9401, 7500.45, 0, 'N'),"
                       " (9402, 'T9402', '2026-12-01', 'C', 9402, 0.10, 0, 'N'),"
                       " (9403, 'T9403', '2026-12-01', 'C', 9403, 450.02, 0, 'N'),"
                       " (9404, 'T9404', '2026-12-01', 'C', 9403, 450.03, 0, 'N')"));
    startWithLock(QStringLiteral("'Y'"));
    const struct {
        int32_t customer;
        double total; // as a host holds a document's total
    } exactlyTheLimit[] = {{9401, 2499.55}, {9402, 0.2}, {9403, 0.1 + 0.2 + 99.75}, {9403, 100.05}};
    for (const auto& sale : exactlyTheLimit) {
        SCOPED_TRACE(testing::Message() << sale.customer << " " << sale.total);
        BoxCatcher boxes;
        EXPECT_TRUE(DM->CreditOk(sale.customer, sale.total));
        EXPECT_TRUE(boxes.texts().isEmpty());
    }
    // One satang more is over the limit.
    BoxCatcher over;
    EXPECT_FALSE(creditOk(9401, 2499.56, escape));
    EXPECT_EQ(over.texts(), QStringList{QStringLiteral("Over Credit Limit\r\rCredit Available 2499.55")});

    BoxCatcher boxes;
    EXPECT_TRUE(DM->CreditOk(Customer1, 1000)); // 9000 + 1000 is the limit exactly
    EXPECT_TRUE(DM->CreditOk(3, 1000000)); // no limit
    EXPECT_TRUE(DM->CreditOk(6, 1000000)); // a NULL limit
    EXPECT_TRUE(DM->CreditOk(12345, 1000000)); // no such customer
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_TRUE(logSince().isEmpty());
}

struct OverCase {
    int32_t customer;
    long double total;
    bool thai;
    QString message;
};

TEST_F(CreditTest, ASaleOverTheLimitShowsWhatIsLeftAndAsksForApproval)
{
    const OverCase cases[] = {
        {Customer1, 1000.01L, false, QStringLiteral("Over Credit Limit\r\rCredit Available 1000")},
        {Customer1, 1000.01L, true, QStringLiteral("ยอดเกินวงเงินเครดิต\r\rลูกค้ามีวงเงินเครดิตคงเหลือ 1000")},
        {Customer2, 1, false, QStringLiteral("Over Credit Limit\r\rCredit Available -250")},
    };
    startWithLock(QStringLiteral("'Y'"));
    for (const OverCase& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        DmConfig->ShowThai = c.thai;
        BoxCatcher boxes;
        EXPECT_FALSE(creditOk(c.customer, c.total, escape));
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_TRUE(boxes.boxes().value(0).plain);
        EXPECT_EQ(boxes.boxes().value(0).lines, 3) << "each carriage return breaks the line";
        EXPECT_EQ(approvalAction, 202);
        EXPECT_TRUE(logSince().isEmpty()) << "nothing is logged when the sale is not approved";
    }
}

TEST_F(CreditTest, AnApprovedSaleIsLoggedWithItsTotal)
{
    startWithLock(QStringLiteral("'Y'"));
    BoxCatcher boxes;
    EXPECT_TRUE(creditOk(Customer1, 1500.5L, [](TFrApprove& form) {
        EXPECT_EQ(form.FunctionNo, 12);
        form.Username->setText(QStringLiteral("SOMCHAI"));
        form.Password->setText(QStringLiteral("credit202"));
        clickButton(&form, QStringLiteral("Approved"));
    }));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Over Credit Limit\r\rCredit Available 1000")});
    EXPECT_EQ(logSince(), QStringList{QStringLiteral("12|1|อนุมัตขายเชื่อ 1500.5")});
}

TEST_F(CreditTest, ARefusedApprovalGivesFalse)
{
    startWithLock(QStringLiteral("'Y'"));
    BoxCatcher boxes;
    EXPECT_FALSE(creditOk(Customer1, 2000, [](TFrApprove& form) {
        for (int i = 0; i < 3; ++i) {
            form.Username->setText(QStringLiteral("SOMCHAI"));
            form.Password->setText(QStringLiteral("wrong"));
            clickButton(&form, QStringLiteral("Approved"));
        }
    }));
    EXPECT_EQ(logSince(),
              QStringList{QStringLiteral("12|0|USER : [ SOMCHAI ] Error To Try Access Approve Over 3 Times !")});
}

TEST_F(CreditTest, WithoutTheCompanyDatabaseTheCheckRaisesTheConnectionError)
{
    BoxCatcher boxes; // the start-up tells of the failed connections
    startModules(false);
    try {
        DM->CreditOk(Customer1, 1);
        ADD_FAILURE() << "no error";
    } catch (const jrx::db::DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("cannot connect to database")));
    }
}

} // namespace
} // namespace jrx::test
