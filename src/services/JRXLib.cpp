// Only libjrxlib.so holds this file: loading the library starts it, with the
// command line of the process that loads it, as the host suite expects. A
// process started with JRX_START_ON_LOAD=0 starts it itself (JRXLibStartup).
#include "services/core/startup.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The arguments exactly as the process received them: /proc keeps them
// zero-terminated one after the other, so an empty argument stays empty.
QStringList processArguments()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = file.readAll();
    if (all.endsWith('\0'))
        all.chop(1);
    QStringList args;
    for (const QByteArray& arg : all.split('\0'))
        args << QString::fromLocal8Bit(arg);
    return args;
}

bool startupLeftToTheProgram()
{
    const char* choice = std::getenv("JRX_START_ON_LOAD");
    return choice && std::strcmp(choice, "0") == 0;
}

__attribute__((constructor)) void startOnLoad()
{
    if (startupLeftToTheProgram())
        return;
    try {
        JRXLibStartup(processArguments());
    } catch (...) {
        // Nothing may leave a load routine; JRXLibStartup reports its own errors.
        std::fputs("jrxlib: the command line could not be read; the library is not started\n", stderr);
    }
}

} // namespace
