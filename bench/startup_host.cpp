// A host's start-up: the process is started with the four host arguments and
// runs the library's start-up with its own command line, as libjrxlib.so's
// load-time constructor does, until the company module is ready; then it
// closes the library.
//
//   bench-startup MENUID USERID DATABASE PARAMNO      (in the program folder)
//
// Exit status 0 when the company module was created, 3 when it was not.

#include "JRXLib.h"
#include "company/Fr_DM.h"
#include "core/startup.h"

#include <QString>
#include <QStringList>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    JRXLibStartup(args);
    const bool ready = DM != nullptr;
    JRXLibClose();
    return ready ? 0 : 3;
}
