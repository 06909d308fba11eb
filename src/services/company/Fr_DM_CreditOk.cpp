#include "services/company/Fr_DM.h"

#include "services/base/number_text.h"
#include "services/company/finite_amount.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/ui_services.h"
#include "services/db/query.h"

#include <cmath>

namespace {

constexpr int32_t SaleOverCreditLimit = 202; // the authorizers' action number

// An amount in whole satang, as the columns hold amounts: a total that
// arrives as a double (2499.55 is 2499.5500000000001819) must not tip a sale
// over a limit that it reaches exactly.
long double satang(long double amount)
{
    return std::round(static_cast<long double>(jrx::roundDecimal(static_cast<double>(amount), 2)) * 100.0L);
}

} // namespace

bool TDM::CreditOk(int32_t CustomerId, long double Total)
{
    jrx::company::requireFiniteAmount("CreditOk", "Total", Total);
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
    if (creditLimit <= 0 || satang(balance) + satang(Total) <= satang(creditLimit))
        return true;

    const QString available = jrx::formatGeneral(creditLimit - balance);
    if (DmConfig->ShowThai)
        jrx::core::uiServices().showPlainMessage(QStringLiteral("ยอดเกินวงเงินเครดิต\r\rลูกค้ามีวงเงินเครดิตคงเหลือ ") +
                                                 available);
    else
        jrx::core::uiServices().showPlainMessage(QStringLiteral("Over Credit Limit\r\rCredit Available ") + available);

    if (!jrx::core::uiServices().authorize(SaleOverCreditLimit, FApproved))
        return false;
    UserLog(FApproved, CustomerId, QStringLiteral("อนุมัตขายเชื่อ ") + jrx::formatGeneral(Total));
    return true;
}
