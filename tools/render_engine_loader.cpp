// jrx-render's side of render_engine.h: finding and loading the module.
#include "render_engine.h"

#include "platform/base/error.h"

#include <QFileInfo>
#include <QStringList>
#include <dlfcn.h>
#include <future>

namespace jrx::tools {
namespace {

// Beside the program in the build tree; installed, in the package's own
// folder of the library directory.
QStringList candidates()
{
    const QString programFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return {programFolder + QStringLiteral("/" JRX_RENDER_ENGINE_FILE),
            programFolder + QStringLiteral("/" JRX_RENDER_ENGINE_FROM_PROGRAM "/" JRX_RENDER_ENGINE_FILE)};
}

// fontconfig reads its configuration and its font cache once per process
// (FcInit, several milliseconds), the first thing the engine's fonts need. It
// is a library of the engine's own, small and quick to load: loaded alone and
// started on a thread of its own, it has read them while the rest of the
// engine loads, and the engine's font map finds them read. Should it not load,
// the engine reads them itself.
std::future<void> readFontConfigurationAhead()
{
    return std::async(std::launch::async, [] {
        if (void* fontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL)) {
            using Init = int (*)();
            if (const auto init = reinterpret_cast<Init>(dlsym(fontconfig, "FcInit")))
                init();
        }
    });
}

RenderEngine& open()
{
    QString reason;
    for (const QString& file : candidates()) {
        if (!QFileInfo::exists(file))
            continue;
        // RTLD_NOW: a symbol missing from jrx-render shows here, not halfway through a report.
        void* module = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            reason = QString::fromLocal8Bit(dlerror());
            break;
        }
        using Entry = RenderEngine* (*)();
        if (const auto entry = reinterpret_cast<Entry>(dlsym(module, "jrxRenderEngine")))
            return *entry();
        reason = QStringLiteral("%1 has no entry jrxRenderEngine").arg(file);
        break;
    }
    if (reason.isEmpty())
        reason = QStringLiteral("it is neither at %1").arg(candidates().join(QStringLiteral(" nor at ")));
    throw Error(QStringLiteral("the report engine cannot be loaded: %1").arg(reason));
}

} // namespace

RenderEngine& loadRenderEngine()
{
    std::future<void> fontConfiguration = readFontConfigurationAhead();
    RenderEngine& engine = open();
    fontConfiguration.wait(); // before the engine's fonts ask for it, so it is read once
    return engine;
}

} // namespace jrx::tools
