#include "services/core/ui_services.h"

#include "services/base/error.h"
#include "services/base/logging.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace jrx::core {

namespace {

UiServices*& installed()
{
    static UiServices* services = nullptr;
    return services;
}

QString loaderError()
{
    const char* reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
}

// The folder of the object that holds this code: libjrxlib.so, wherever the
// build or the installation put it. Empty when the code is linked into the
// program itself, which then has no libjrxlib.so beside which to look.
QString servicesLibraryFolder()
{
    Dl_info info{};
    link_map* object = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(&installUiServices), &info, reinterpret_cast<void**>(&object),
                 RTLD_DL_LINKMAP) ||
        !object)
        throw Error(QStringLiteral("The user interface cannot be loaded: the services library cannot be found: %1")
                        .arg(loaderError()));
    link_map* program = nullptr;
    if (void* self = dlopen(nullptr, RTLD_NOW)) {
        dlinfo(self, RTLD_DI_LINKMAP, &program);
        dlclose(self);
    }
    if (object == program || !object->l_name || !*object->l_name)
        return {};
    return QFileInfo(QString::fromLocal8Bit(object->l_name)).absolutePath();
}

UiServices& loadUiLibrary()
{
    const QString folder = servicesLibraryFolder();
    if (folder.isEmpty())
        throw Error(
            QStringLiteral("The user interface cannot be loaded: this program links the library's "
                           "services in itself and installed no user interface."));
    const QString path = folder + u'/' + QStringLiteral(JRX_UI_LIBRARY_FILE);
    // Kept for the life of the process: the windows and their code must not
    // go while anything of them may still run.
    void* library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
    if (!library)
        throw Error(QStringLiteral("The user interface cannot be loaded: %1").arg(loaderError()));
    using Entry = UiServices* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library, JRX_UI_SERVICES_ENTRY));
    if (!entry)
        throw Error(QStringLiteral("The user interface cannot be loaded: %1").arg(loaderError()));
    UiServices* services = entry();
    if (!services)
        throw Error(QStringLiteral("The user interface cannot be loaded: %1 offers none").arg(path));
    qCInfo(lcUi).noquote() << "loaded the user interface" << path;
    installed() = services;
    return *services;
}

} // namespace

UiServices& uiServices()
{
    if (UiServices* services = installed())
        return *services;
    return loadUiLibrary();
}

UiServices* loadedUiServices()
{
    return installed();
}

void installUiServices(UiServices* services)
{
    installed() = services;
}

} // namespace jrx::core
