#pragma once

// The report engine as jrx-render loads it: jrx-render-engine.so holds the
// engine (Qt Gui, Pango, Cairo, HarfBuzz, fontconfig, zint, libjpeg-turbo),
// jrx-render the services, so the process loads the engine's libraries on a
// worker while the library starts. The services the engine calls
// are jrx-render's own, exported by it: they exist once in the process.
#include "render_options.h"
#include "services/base/export.h"

namespace jrx::tools {

class RenderEngine {
public:
    // Loads the options' template and has its fonts resolved on the
    // process's workers (loadTemplate). Throws jrx::Error.
    virtual void load(const RenderOptions& options) = 0;
    // Prepares the loaded template and writes its files (renderLoaded); for
    // --library once the library is started. Throws jrx::Error.
    virtual void render(const RenderOptions& options) = 0;
    // Waits until the fonts' preparation is done (TextLayouts::finishPreparation).
    virtual void finish() = 0;

protected:
    ~RenderEngine() = default;
};

// Loads the engine from jrx-render's folder (the build tree) or from its
// installed place. Throws jrx::Error with the loader's reason.
RenderEngine& loadRenderEngine();

} // namespace jrx::tools

// The module's entry, found with dlsym: the one name it exports
// (cmake/render_engine_symbols.map).
extern "C" JRX_EXPORT jrx::tools::RenderEngine* jrxRenderEngine();
