// The accounting period lock: documents dated in a locked period may not be
// added or changed.

#include "services/company/Fr_DM.h"

#include "services/core/ui_services.h"
#include "services/db/query.h"

#include <array>

namespace {

// The column names of the twelve periods, built once: the service runs on
// every posting.
struct PeriodColumns {
    QString start, stop, lock;
};

const std::array<PeriodColumns, 12>& periodColumns()
{
    static const std::array<PeriodColumns, 12> columns = [] {
        std::array<PeriodColumns, 12> c;
        for (int period = 1; period <= 12; ++period) {
            const QString number = QString::number(period);
            c[period - 1] = {QStringLiteral("Start") + number, QStringLiteral("Stop") + number,
                             QStringLiteral("Lock") + number};
        }
        return c;
    }();
    return columns;
}

} // namespace

bool TDM::PeriodCanModify(jrx::TDateTime InputDate)
{
    requireSharedQueries();
    // The periods are those read by the first call; they are not reread.
    if (!QChkPeriod->active()) {
        QChkPeriod->close();
        QChkPeriod->open();
    }

    const jrx::TDateTime day = InputDate.dateOnly();
    for (QChkPeriod->first(); !QChkPeriod->eof(); QChkPeriod->next()) {
        for (const PeriodColumns& period : periodColumns()) {
            if (QChkPeriod->fieldAsDateTime(period.start) <= day && day <= QChkPeriod->fieldAsDateTime(period.stop)) {
                if (QChkPeriod->fieldAsText(period.lock) != QLatin1String("Y"))
                    return true;
                jrx::core::uiServices().showPlainMessage(
                    QStringLiteral("รอบบัญชีนี้ถูกผ่านรายการบัญชีไปแล้ว ไม่สามารถเพิ่มเติมหรือแก้ไขได้"));
                return false;
            }
        }
    }
    return true;
}
