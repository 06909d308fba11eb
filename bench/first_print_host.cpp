// A host's first print dialog: the process is started with the four host
// arguments and loads libjrxlib.so as bench-startup does; then it calls the
// exported DocPrintForm, which loads libjrxlib-ui.so, makes the application
// object and runs the show step. The dialog, unattended, closes itself once
// its mail request is settled. The host links Qt Core alone, which the
// library needs anyway, to read the times of the network layer's log lines.
//
//   bench-first-print MENUID USERID DATABASE PARAMNO
//
// with JRX_BENCH_LIBRARY (the path of libjrxlib.so), JRX_BENCH_FORM and
// JRX_BENCH_DOC (the form code and document number) in the environment.
//
// Prints "request=seconds", from the call to the mail request's log line, and
// "loaded=seconds", from the program's start to the call (the library loaded
// and started).

#include "host_library.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace {

double nowSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double requestAt = 0;
QtMessageHandler previousHandler = nullptr;

void noteRequest(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (requestAt == 0 && message.startsWith(QStringLiteral("web request ")))
        requestAt = nowSeconds();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

int main()
{
    const double programStart = nowSeconds();
    previousHandler = qInstallMessageHandler(&noteRequest);
    const jrx::bench::HostLibrary library("bench-first-print");
    const double start = nowSeconds();
    library.docPrintForm();
    library.close();
    if (requestAt == 0) {
        std::fprintf(stderr, "bench-first-print: the show step sent no mail request\n");
        return 3;
    }
    std::printf("request=%.6f loaded=%.6f\n", requestAt - start, start - programStart);
    return 0;
}
