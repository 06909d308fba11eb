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
// Prints "request=seconds", from the call to the mail request's log line.

#include "JRXLib.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <dlfcn.h>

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
    const QByteArray path = qgetenv("JRX_BENCH_LIBRARY");
    previousHandler = qInstallMessageHandler(&noteRequest);
    void* library = path.isEmpty() ? nullptr : dlopen(path.constData(), RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        std::fprintf(stderr, "bench-first-print: cannot load the library: %s\n",
                     path.isEmpty() ? "JRX_BENCH_LIBRARY is not set" : dlerror());
        return 2;
    }
    const auto docPrintForm = reinterpret_cast<JRXDocPrintFormFn>(dlsym(library, "DocPrintForm"));
    const auto libClose = reinterpret_cast<JRXLibCloseFn>(dlsym(library, "JRXLibClose"));
    const auto allocString = reinterpret_cast<JRXSysAllocStringLenFn>(dlsym(library, "JRXSysAllocStringLen"));
    const auto freeString = reinterpret_cast<JRXSysFreeStringFn>(dlsym(library, "JRXSysFreeString"));
    if (!docPrintForm || !libClose || !allocString || !freeString) {
        std::fprintf(stderr, "bench-first-print: the library lacks its exported calls\n");
        return 2;
    }
    const auto text = [&](const char* name) {
        const QString value = qEnvironmentVariable(name);
        return allocString(reinterpret_cast<const char16_t*>(value.utf16()), uint32_t(value.size()));
    };
    char16_t* form = text("JRX_BENCH_FORM");
    char16_t* doc = text("JRX_BENCH_DOC");
    char16_t* no = allocString(u"N", 1);
    char16_t* remark = allocString(u"", 0);

    const double start = nowSeconds();
    docPrintForm(form, doc, no, remark);
    for (char16_t* s : {form, doc, no, remark})
        freeString(s);
    libClose();
    if (requestAt == 0) {
        std::fprintf(stderr, "bench-first-print: the show step sent no mail request\n");
        return 3;
    }
    std::printf("request=%.6f\n", requestAt - start);
    return 0;
}
