// jrx-render: prepares a report template and writes it as PDF and/or JPEG
// pages, without any window (jrx-preview shows them), so it needs neither a
// display nor Qt Widgets, nor a platform plugin of Qt Gui: the engine draws
// with Pango and Cairo, and reads pictures without one.
//
// The program itself holds the services (Qt Core, libpq); the engine and its
// libraries come in from jrx-render-engine.so on a worker (task_group.h), with
// the template and its fonts, while the library starts and waits for the
// database's answers.
#include "render_engine.h"
#include "render_options.h"

#include "services/base/error.h"
#include "services/base/task_group.h"
#include "services/core/library_session.h"
#include "services/core/ui_services.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>

namespace {

// The library's boxes (a company database it cannot find, say) go to
// standard error, answered at once with their default button, since nobody
// can answer them here; the dialogs, which a template never needs, are
// refused.
class MessagesOnStandardError final : public jrx::core::UiServices {
public:
    void showPlainMessage(const QString& message) override { tell(message); }
    void showStyledMessage(const QString& message, int) override { tell(message); }
    bool confirmStyled(const QString& message, int) override
    {
        tell(message);
        return true;
    }
    void showDefaultErrorReport(const QString& message) override { tell(message); }
    bool authorize(int32_t, int32_t) override { throw noDialogs(); }
    bool simpleSearch(QObject&, const QString&, const QString&, const QString&, const QString&, const QString&) override
    {
        throw noDialogs();
    }
    void showDocPrintForm(const QString&, const QString&, const QString&, const QString&) override
    {
        throw noDialogs();
    }
    void forgetChosenPrinter() override { }

private:
    static void tell(const QString& message) { std::fprintf(stderr, "jrx-render: %s\n", message.toUtf8().constData()); }
    static jrx::Error noDialogs() { return jrx::Error(QStringLiteral("jrx-render shows no dialog")); }
};

} // namespace

int main(int argc, char** argv)
{
    // Each thread's allocations come from an arena of its own, which the C
    // library grows a little at a time, one mprotect a step. A rendering's
    // threads (fonts found side by side, texts shaped ahead, streams
    // compressed) take hundreds of such steps at once, and each waits for
    // the address space's lock that every other thread's page faults take
    // as well. Grown 32 MB at a time (address space, not memory, until
    // used), they take a few; the memory in use stays the same.
    mallopt(M_TOP_PAD, 32 << 20);
    const jrx::tools::RenderOptions options = jrx::tools::parseRenderOptions(argc, argv, "jrx-render", false);
    // Made before the engine's thread starts, so Qt takes this thread for the
    // main one whichever thread makes the first object.
    QCoreApplication app(argc, argv);
    jrx::TaskGroup engineLoading;
    jrx::Task<jrx::tools::RenderEngine*> loading = engineLoading.run([&options] {
        jrx::tools::RenderEngine& engine = jrx::tools::loadRenderEngine();
        engine.load(options);
        return &engine;
    });
    static MessagesOnStandardError messages;
    jrx::core::installUiServices(&messages);
    int status = 0;
    jrx::tools::RenderEngine* engine = nullptr;
    try {
        std::unique_ptr<jrx::printing::LibrarySession> session;
        if (!options.library.isEmpty())
            session = std::make_unique<jrx::printing::LibrarySession>(options.library);
        engine = loading.get();
        engine->render(options);
    } catch (const jrx::Error& e) {
        std::fprintf(stderr, "jrx-render: %s\n", e.message().toUtf8().constData());
        status = 1;
    }
    // The files are committed and the library is closed. What is left are
    // caches (thousands of laid-out texts, the fonts, the libraries' own)
    // whose destructors would take longer than the system takes to free them
    // with the process, so the process ends here, once the engine's threads
    // are done and what was printed has gone out.
    if (loading.valid()) { // the library did not start: its error is the one reported
        try {
            engine = loading.get();
        } catch (const jrx::Error&) {
        }
    }
    if (engine)
        engine->finish();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
