/*
 * Ties the library's start-up and close to the lifetime of one object, with the globals DmConfig
 * and DM telling whether it already runs and whether the start succeeded.
 */
#include "printing/library_session.h"

#include "JRXLib.h"
#include "company/Fr_DM.h"
#include "config/Fr_DmConfig.h"
#include "core/startup.h"
#include "platform/base/error.h"

#include <QDir>

namespace jrx::printing {

LibrarySession::LibrarySession(const QStringList& hostArguments)
{
    // Tested before anything starts, so a refused second session leaves the running library open.
    if (DmConfig)
        throw Error(QStringLiteral("The library is already started in this process."));
    JRXLibStartup(QStringList{QStringLiteral("jrx-render")} + hostArguments);
    if (!DM) {
        // A constructor that throws gets no destructor call, so the close has to happen here.
        JRXLibClose();
        throw Error(QStringLiteral("the library did not start in the working folder %1 with \"%2\"; the messages "
                                   "above say why (the folder's databasetype.dat, Server.Dat and jrxlib.ini choose "
                                   "the database server)")
                        .arg(QDir::currentPath(), hostArguments.join(u' ')));
    }
}

LibrarySession::~LibrarySession()
{
    JRXLibClose();
}

} // namespace jrx::printing
