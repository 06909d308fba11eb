#include "company/Fr_DM.h"

#include "config/Fr_DmConfig.h"
#include "dialogs/Fr_Approve.h"
#include "platform/base/number_text.h"
#include "platform/db/query.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int32_t SaleOverCreditLimit = 202; // the authorizers' action number

} // namespace

bool TDM::CreditOk(int32_t CustomerId, long double Total)
{
    requireSharedQueries();
    if (!QConfig->active())
        QConfig->open();
    if (QConfig->fieldAsText(QStringLiteral("saleLockCredit")) != QLatin1String("Y"))
        return true;

    QChkCredit->close();
    QChkCredit->setParamInteger(QStringLiteral("ChkId"), CustomerId);
    QChkCredit->open();
    const long double creditLimit = QChkCredit->fieldAsFloat(QStringLiteral("CreditLimit"));
    const long double balance = QChkCredit->fieldAsFloat(QStringLiteral("Balance"));
    if (creditLimit <= 0 || balance + Total <= creditLimit)
        return true;

    const QString available = jrx::formatGeneral(creditLimit - balance);
    if (DmConfig->ShowThai)
        jrx::ui::showPlainMessage(QStringLiteral("ยอดเกินวงเงินเครดิต\n\nลูกค้ามีวงเงินเครดิตคงเหลือ ") + available);
    else
        jrx::ui::showPlainMessage(QStringLiteral("Over Credit Limit\n\nCredit Available ") + available);

    bool approved = false;
    {
        TFrApprove approve;
        approve.ActionList = SaleOverCreditLimit;
        approve.FunctionNo = FApproved;
        approve.exec();
        approved = approve.Approve;
    }
    if (!approved)
        return false;
    UserLog(FApproved, CustomerId, QStringLiteral("อนุมัตขายเชื่อ ") + jrx::formatGeneral(Total));
    return true;
}
