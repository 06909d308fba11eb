// jrx-render: prepares a report template and writes it as PDF and/or JPEG
// pages, without any window (jrx-preview shows them), so it needs neither a
// display nor Qt Widgets, nor a platform plugin of Qt Gui: the engine draws
// with Pango and Cairo, and reads pictures without one.
#include "render_job.h"

#include "core/ui_services.h"
#include "platform/base/error.h"
#include "platform/report/text_layout.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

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
    const jrx::tools::RenderOptions options = jrx::tools::parseRenderOptions(argc, argv, "jrx-render", false);
    jrx::report::TextLayouts::prepareInBackground(); // while the template loads and the database answers
    QCoreApplication app(argc, argv);
    static MessagesOnStandardError messages;
    jrx::core::installUiServices(&messages);
    int status = 0;
    try {
        jrx::tools::renderTemplate(options);
    } catch (const jrx::Error& e) {
        std::fprintf(stderr, "jrx-render: %s\n", e.message().toUtf8().constData());
        status = 1;
    }
    // The files are committed and the library is closed. What is left are
    // caches (thousands of laid-out texts, the fonts, the libraries' own)
    // whose destructors would take longer than the system takes to free them
    // with the process, so the process ends here, once the font thread is done
    // and what was printed has gone out.
    jrx::report::TextLayouts::finishPreparation();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}
