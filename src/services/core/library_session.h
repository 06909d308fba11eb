#pragma once

#include <QStringList>

namespace jrx::printing {

// The library started for a tool outside the host suite (jrx-render), so a
// LibraryReportContext can be built: runs the start-up in the current working
// folder (which holds databasetype.dat and Server.Dat, as the host's does)
// with hostArguments as the host's four arguments: menu id, user id, company
// database, fourth value. The destructor closes the library as JRXLibClose
// does. Raises jrx::Error when the library is already started or the company
// module could not be created (the start-up has shown why).
//
// Needs the services alone, not the report engine, so a program may start
// the library while the engine is still loading.
class LibrarySession {
public:
    explicit LibrarySession(const QStringList& hostArguments);
    ~LibrarySession();

    LibrarySession(const LibrarySession&) = delete;
    LibrarySession& operator=(const LibrarySession&) = delete;
};

} // namespace jrx::printing
