// A document's effect on the customer's running totals: the old effect is
// taken back (amounts negated) before the new one is applied.

#include "services/company/Fr_DM.h"

#include "services/company/finite_amount.h"
#include "services/core/text_normalize.h"
#include "services/db/stored_proc.h"
#include "services/db/unit_of_work.h"

#include <memory>

namespace {

struct BalanceChange {
    int32_t customer;
    jrx::TDateTime date;
    long double balance;
    long double chqdue;
    long double chqwait;
    long double chqrtd;
};

void callUpdate(jrx::db::StoredProc& proc, const QString& branch, const BalanceChange& change)
{
    proc.setParamText(QStringLiteral("getbranchcode"), branch);
    proc.setParamInteger(QStringLiteral("getcustomer"), change.customer);
    proc.setParamDateTime(QStringLiteral("getbalancedate"), change.date);
    proc.setParamFloat(QStringLiteral("getbalance"), static_cast<double>(change.balance));
    proc.setParamFloat(QStringLiteral("getchqdue"), static_cast<double>(change.chqdue));
    proc.setParamFloat(QStringLiteral("getchqwait"), static_cast<double>(change.chqwait));
    proc.setParamFloat(QStringLiteral("getchqrtd"), static_cast<double>(change.chqrtd));
    proc.execProc();
}

} // namespace

bool TDM::UpdateCustomerBalance(const QString& BranchCode, int32_t customer, int32_t oldcustomer,
                                jrx::TDateTime DocDate, jrx::TDateTime OldDocDate, long double balance,
                                long double oldbalance, long double chqdue, long double oldchqdue, long double chqwait,
                                long double oldchqwait, long double chqrtd, long double oldchqrtd)
{
    const struct {
        const char* name;
        long double value;
    } amounts[] = {{"balance", balance}, {"oldbalance", oldbalance}, {"chqdue", chqdue}, {"oldchqdue", oldchqdue},
                   {"chqwait", chqwait}, {"oldchqwait", oldchqwait}, {"chqrtd", chqrtd}, {"oldchqrtd", oldchqrtd}};
    for (const auto& amount : amounts)
        jrx::company::requireFiniteAmount("UpdateCustomerBalance", amount.name, amount.value);
    const QString branch = jrx::core::asciiUpper(jrx::core::trimBlanks(BranchCode));

    // Released at the end of the call, so nothing accumulates in the module.
    jrx::db::StoredProc* made = nullptr;
    CreateUniStoredProc(QStringLiteral("update_customerbalance"), made);
    const std::unique_ptr<jrx::db::StoredProc> proc(made);

    // Taking back without putting on would lose the amounts between customers.
    jrx::db::UnitOfWork both(*PGDATA);
    proc->unprepare();
    proc->prepare();
    callUpdate(*proc, branch, {oldcustomer, OldDocDate, -oldbalance, -oldchqdue, -oldchqwait, -oldchqrtd});
    proc->unprepare();
    proc->prepare();
    callUpdate(*proc, branch, {customer, DocDate, balance, chqdue, chqwait, chqrtd});
    proc->unprepare();
    both.commit();
    return true;
}
