// A host of the services only: linked against libjrxlib.so alone and
// started with the host's four arguments, it calls services that show
// nothing, then one that shows a box. After each step it prints which of the
// libraries that only the user interface needs are mapped into it:
//
//   services: GetTaxRate 7 | GetDocumentNoLength 9 | PeriodCanModify 1
//   mapped after the services: none
//   PeriodCanModify of a locked period 0
//   mapped after the box: libjrxlib-ui.so libQt6Widgets ...
#include "services/JRXLib.h"
#include "services/base/error.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace {

// What a host of the services must not pay for until it shows something;
// Qt Network it never pays for, the user interface having none.
const char* const UserInterfaceLibraries[] = {"libjrxlib-ui.so", "libQt6Widgets", "libQt6Network", "libpango",
                                              "libcairo",        "libcups",       "libcurl"};

QString mappedUserInterfaceLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    const QByteArray all = maps.readAll();
    QStringList found;
    for (const char* name : UserInterfaceLibraries) {
        if (all.contains(QByteArray("/") + name))
            found << QString::fromLatin1(name);
    }
    return found.isEmpty() ? QStringLiteral("none") : found.join(u' ');
}

jrx::TDateTime day(int year, int month, int dayOfMonth)
{
    return jrx::TDateTime::fromDate(QDate(year, month, dayOfMonth));
}

} // namespace

int main()
{
    if (!DmConfig || !DM)
        return 1;
    std::printf("services: GetTaxRate %s | GetDocumentNoLength %d | PeriodCanModify %d\n",
                qPrintable(QString::number(static_cast<double>(DM->GetTaxRate(1)))),
                DM->GetDocumentNoLength(QStringLiteral("SO")), DM->PeriodCanModify(day(2026, 12, 15)));
    std::printf("mapped after the services: %s\n", qPrintable(mappedUserInterfaceLibraries()));
    try {
        std::printf("PeriodCanModify of a locked period %d\n", DM->PeriodCanModify(day(2025, 6, 15)));
    } catch (const jrx::Error& error) {
        // As any error of a service, the user interface's failing to load
        // reaches the caller.
        std::printf("PeriodCanModify of a locked period failed: %s\n", qPrintable(error.message()));
    }
    std::printf("mapped after the box: %s\n", qPrintable(mappedUserInterfaceLibraries()));
    std::fflush(stdout);
    JRXLibClose();
    return 0;
}
