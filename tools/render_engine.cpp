// jrx-render-engine.so: the engine's side of render_engine.h.
#include "render_engine.h"

#include "engine/text/text_layout.h"
#include "render_job.h"
#include "services/base/export.h"

#include <optional>

namespace jrx::tools {
namespace {

class LoadedEngine final : public RenderEngine {
public:
    void load(const RenderOptions& options) override
    {
        // Started before the template loads, so both go on at once.
        report::TextLayouts::prepareInBackground();
        m_template = loadTemplate(options);
    }
    // load() must have succeeded first: the optional is dereferenced unchecked.
    void render(const RenderOptions& options) override { renderLoaded(*m_template, options); }
    void finish() override { report::TextLayouts::finishPreparation(); }

private:
    std::optional<report::Template> m_template;
};

} // namespace
} // namespace jrx::tools

// C linkage keeps the symbol's name plain for lookup at run time. Every call returns the same
// static engine, which callers must not delete.
extern "C" JRX_EXPORT jrx::tools::RenderEngine* jrxRenderEngine()
{
    static jrx::tools::LoadedEngine engine;
    return &engine;
}
