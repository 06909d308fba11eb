// The accounting period lock: documents dated in a locked period may not be
// added or changed.

#include "company/Fr_DM.h"

#include "platform/db/query.h"
#include "platform/ui/message_box.h"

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
        for (int period = 1; period <= 12; ++period) {
            const QString number = QString::number(period);
            if (QChkPeriod->fieldAsDateTime(QStringLiteral("Start") + number) <= day
                && day <= QChkPeriod->fieldAsDateTime(QStringLiteral("Stop") + number)) {
                if (QChkPeriod->fieldAsText(QStringLiteral("Lock") + number) != QLatin1String("Y"))
                    return true;
                jrx::ui::showPlainMessage(
                    QStringLiteral("รอบบัญชีนี้ถูกผ่านรายการบัญชีไปแล้ว ไม่สามารถเพิ่มเติมหรือแก้ไขได้"));
                return false;
            }
        }
    }
    return true;
}
