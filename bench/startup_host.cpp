// A host's start-up as the host suite does it: the process is started with the
// four host arguments and loads the library, whose load-time start-up reads
// them from the command line; the company module is then ready. Then it
// closes the library.
//
//   JRX_BENCH_LIBRARY=path/libjrxlib.so bench-startup MENUID USERID DATABASE PARAMNO
//
// Exit status 0 when the company module was created, 3 when it was not, 2
// when the library cannot be loaded.

#include "services/JRXLib.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

int main()
{
    const char* path = std::getenv("JRX_BENCH_LIBRARY");
    void* library = path ? dlopen(path, RTLD_NOW | RTLD_GLOBAL) : nullptr;
    if (!library) {
        std::fprintf(stderr, "bench-startup: cannot load the library: %s\n",
                     path ? dlerror() : "JRX_BENCH_LIBRARY is not set");
        return 2;
    }
    // DM, the company module's global, is declared outside any namespace, so
    // its symbol carries its plain name.
    auto* const* companyModule = static_cast<void* const*>(dlsym(library, "DM"));
    const auto libClose = reinterpret_cast<JRXLibCloseFn>(dlsym(library, "JRXLibClose"));
    if (!companyModule || !libClose) {
        std::fprintf(stderr, "bench-startup: the library lacks DM or JRXLibClose\n");
        return 2;
    }
    const bool ready = *companyModule != nullptr;
    libClose();
    return ready ? 0 : 3;
}
