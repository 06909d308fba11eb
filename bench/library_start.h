#pragma once

// Starts the library inside a benchmark program as a host starts it: menu 12
// (the sales order), user 7, the company database of --database, in the
// program folder the harness made (kind and server files). Ends the program
// when the company module was not created.

#include "args.h"

#include "services/company/Fr_DM.h"
#include "services/core/startup.h"

#include <QString>

namespace jrx::bench {

inline void startLibrary(const Args& args, const char* program)
{
    JRXLibStartup({QString::fromLatin1(program), QStringLiteral("12"), QStringLiteral("7"),
                   QString::fromStdString(args.text("database")), QString()});
    if (!DM)
        Args::fail("the library did not start: no company module");
}

} // namespace jrx::bench
