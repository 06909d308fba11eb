// A program of the host suite whose own units carry a function under a name
// the library also uses inside itself: the computer's address, which the
// library records with every activity-log entry. Linked against
// libjrxlib.so, which starts from this program's command line at load, it
// writes one entry through the library with the remark given as argument 5
// and prints the address the library recorded with it.
#include "services/JRXLib.h"
#include "services/company/Fr_DM.h"
#include "services/db/query.h"

#include <QString>
#include <cstdio>

// The host's own answer; the library must go on using its own.
QString GetLocalIP()
{
    return QStringLiteral("203.0.113.66");
}

int main(int argc, char** argv)
{
    if (argc < 6 || !DM)
        return 1;
    const QString remark = QString::fromLocal8Bit(argv[5]);
    DM->UserLog(DM->FLogon, 0, remark);
    jrx::db::Query entry;
    entry.setConnection(DM->PGDATA);
    entry.setSql({QStringLiteral("select computerip from useractivitylog where remark = :remark")});
    entry.setParamText(QStringLiteral("remark"), remark);
    entry.open();
    std::printf("recorded %s\n", qPrintable(entry.fieldAsText(QStringLiteral("computerip"))));
    JRXLibClose();
    return 0;
}
