#include "services/core/library_session.h"

#include "services/JRXLib.h"
#include "services/base/error.h"
#include "services/company/Fr_DM.h"
#include "services/config/Fr_DmConfig.h"
#include "services/core/startup.h"

#include <QDir>

namespace jrx::printing {

LibrarySession::LibrarySession(const QStringList& hostArguments)
{
    if (DmConfig)
        throw Error(QStringLiteral("The library is already started in this process."));
    JRXLibStartup(QStringList{QStringLiteral("jrx-render")} + hostArguments);
    if (!DM) {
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
