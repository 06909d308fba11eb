// A host that opens the print dialog again and again in one process, as a
// till does all day: it loads libjrxlib.so as bench-first-print does and
// calls the exported DocPrintForm JRX_BENCH_CALLS times; the dialog,
// unattended, closes itself once its mail request is settled (sent or
// failed). After each call named in JRX_BENCH_MARKS (a comma-separated list)
// it notes what the process holds.
//
//   bench-dialog-memory MENUID USERID DATABASE PARAMNO
//
// with JRX_BENCH_LIBRARY, JRX_BENCH_FORM and JRX_BENCH_DOC as for
// bench-first-print. Prints one line per mark:
//   call=N rss_kb=... heap_kb=... threads=... fds=...
// rss_kb: resident memory; heap_kb: what malloc has handed out and not had
// back, all arenas and mapped blocks; threads and fds: the process's threads
// and open file descriptors.

#include "host_library.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

namespace {

long long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

long long heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>((info.uordblks + info.hblkhd) / 1024);
}

long long entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

} // namespace

int main()
{
    const int calls = qEnvironmentVariableIntValue("JRX_BENCH_CALLS");
    QSet<int> marks;
    for (const QString& mark : qEnvironmentVariable("JRX_BENCH_MARKS").split(u',', Qt::SkipEmptyParts))
        marks.insert(mark.toInt());
    if (calls < 1 || marks.isEmpty()) {
        std::fprintf(stderr, "bench-dialog-memory: JRX_BENCH_CALLS and JRX_BENCH_MARKS must be set\n");
        return 2;
    }
    const jrx::bench::HostLibrary library("bench-dialog-memory");
    for (int call = 1; call <= calls; ++call) {
        library.docPrintForm();
        if (marks.contains(call)) {
            std::printf("call=%d rss_kb=%lld heap_kb=%lld threads=%lld fds=%lld\n", call, residentKb(), heapInUseKb(),
                        entriesOf(QStringLiteral("/proc/self/task")), entriesOf(QStringLiteral("/proc/self/fd")));
            std::fflush(stdout);
        }
    }
    library.close();
    return 0;
}
