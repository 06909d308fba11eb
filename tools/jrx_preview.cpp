// jrx-preview: jrx-render's preparation of a template, shown in the
// library's preview window (and written as PDF and JPEG pages when asked).
#include "render_job.h"

#include "engine/preview/preview_window.h"
#include "engine/text/text_layout.h"
#include "services/base/error.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <cstdio>

namespace {

// With no screen nobody can answer a message box the library shows (a company
// database it cannot find, say); its text is already in the log on standard
// error, so it is answered at once instead of waiting for ever.
void answerMessageBoxesWhenOffscreen(QTimer& timer)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    QObject::connect(&timer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
    timer.start(50);
}

} // namespace

int main(int argc, char** argv)
{
    const jrx::tools::RenderOptions options = jrx::tools::parseRenderOptions(argc, argv, "jrx-preview", true);
    jrx::report::TextLayouts::prepareInBackground(); // while the template loads and the database answers
    const auto preparationFinished = qScopeGuard(&jrx::report::TextLayouts::finishPreparation);
    QApplication app(argc, argv);
    QTimer boxAnswerer;
    answerMessageBoxesWhenOffscreen(boxAnswerer);
    try {
        const jrx::report::Document document = jrx::tools::renderTemplate(options);
        jrx::report::PreviewWindow window(document, jrx::report::PreviewWindow::AllButtons);
        window.show();
        return app.exec();
    } catch (const jrx::Error& e) {
        std::fprintf(stderr, "jrx-preview: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
