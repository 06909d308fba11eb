// jrx-render's side of render_engine.h: finding and loading the module.
#include "render_engine.h"

#include "services/base/error.h"
#include "services/base/task_group.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdint>
#include <dlfcn.h>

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

// Two things the engine's fonts need first are done once per process and take
// several milliseconds each: fontconfig reads its configuration and font
// cache (FcInit), and Pango reads the dictionary it breaks Thai lines with.
// Their libraries are small and quick to load beside the engine's others (Qt
// Gui and its chain): loaded first and started on workers, they have done
// both while the rest of the engine loads, and the engine finds them done.
// Should one not load, the engine does it itself.
void startFontLibrariesAhead(TaskGroup& started)
{
    const auto start = [&started](auto work) { started.run(work); };
    if (void* fontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL)) {
        using Init = int (*)();
        if (const auto init = reinterpret_cast<Init>(dlsym(fontconfig, "FcInit")))
            start([init] { init(); });
    }
    if (void* pango = dlopen("libpango-1.0.so.0", RTLD_LAZY | RTLD_LOCAL)) {
        using Language = void* (*)(const char*);
        using LogAttrs = void (*)(const char*, int, int, void*, void*, int);
        const auto language = reinterpret_cast<Language>(dlsym(pango, "pango_language_from_string"));
        const auto logAttrs = reinterpret_cast<LogAttrs>(dlsym(pango, "pango_get_log_attrs"));
        if (language && logAttrs)
            start([language, logAttrs] {
                static const char thai[] = "ไทย"; // three characters
                uint32_t attrs[16]; // room for four PangoLogAttr, a word of flags each
                logAttrs(thai, int(sizeof thai) - 1, -1, language("th"), attrs, 4);
            });
    }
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
    TaskGroup fontLibraries;
    startFontLibrariesAhead(fontLibraries);
    RenderEngine& engine = open();
    fontLibraries.wait(); // before the engine's fonts ask, so each is done once
    return engine;
}

} // namespace jrx::tools
