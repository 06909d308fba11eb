#include "render_job.h"

#include "engine/layout/prepare.h"
#include "engine/output/file_export.h"
#include "engine/text/text_layout.h"
#include "services/base/error.h"
#include "services/core/library_session.h"
#include "services/db/connection.h"
#include "ui/printing/library_report_context.h"

#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace jrx::tools {

namespace {

// "key=value;key=value", keys in any letter case.
std::unique_ptr<db::Connection> connect(const RenderOptions& o)
{
    // Splits each pair at its first '=', so a value may hold '=' but not ';'. A key without '=' is
    // set to an empty value, since left(-1) gives the whole text. An unknown key ends the process
    // through usageError.
    const QString& settings = o.connection;
    auto c = std::make_unique<db::Connection>();
    db::ConnectionSettings& s = c->settings();
    for (const QString& pair : settings.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        const QString key = pair.left(eq).trimmed().toLower();
        const QString value = eq < 0 ? QString() : pair.mid(eq + 1).trimmed();
        if (key == QLatin1String("provider"))
            s.providerName = value;
        else if (key == QLatin1String("server"))
            s.server = value;
        else if (key == QLatin1String("port"))
            s.port = value.toInt();
        else if (key == QLatin1String("database"))
            s.database = value;
        else if (key == QLatin1String("user"))
            s.userName = value;
        else
            usageError(o, QStringLiteral("--conn has no setting \"%1\"").arg(pair.left(eq)));
    }
    s.password = qEnvironmentVariable("JRX_DB_PASSWORD");
    c->open();
    return c;
}

// "jrx-render: 20 pages prepared" on standard error, rewritten every tenth
// page, so a long document shows it is moving; short ones show nothing.
class ProgressLine {
public:
    // Keeps the two pointers without copying the text, so both strings must outlive the object.
    ProgressLine(const char* program, const char* what) : m_program(program), m_what(what) { }
    void show(int pages)
    {
        if (pages % 10 != 0)
            return;
        // The carriage return without a newline lets the next count overwrite this one: 25 pages
        // show 10, then 20.
        std::fprintf(stderr, "\r%s: %d %s", m_program, pages, m_what);
        m_shown = true;
    }
    void finish()
    {
        // Ends the open line so that later output starts on its own; when nothing was shown it
        // adds no blank line.
        if (m_shown)
            std::fputc('\n', stderr);
        m_shown = false;
    }

private:
    const char* m_program;
    const char* m_what;
    bool m_shown = false;
};

} // namespace

report::Template loadTemplate(const RenderOptions& o)
{
    // A blank page written for a template that is not there would pass
    // for a rendering: a script that checks the exit code must learn.
    if (!QFileInfo(o.templatePath).isFile())
        throw Error(QStringLiteral("%1: no such template file").arg(o.templatePath));
    report::Template t = report::Template::load(o.templatePath);
    if (t.isEmpty())
        throw Error(QStringLiteral("%1 holds no bands: there is nothing to render").arg(o.templatePath));
    // Started only after both checks, so a rejected template leaves no background work behind.
    report::TextLayouts::prepareInBackground(t);
    return t;
}

report::Document renderLoaded(const report::Template& t, const RenderOptions& o)
{
    // Declared before the context that takes its raw pointer, so it is destroyed after it.
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<printing::LibraryReportContext> library;
    report::ReportContext plainContext;
    if (!o.library.isEmpty()) {
        library = std::make_unique<printing::LibraryReportContext>(o.docNo);
    } else if (!o.connection.isEmpty()) {
        connection = connect(o);
        plainContext.setConnection(connection.get());
    }
    report::ReportContext& context = library ? library->context() : plainContext;
    for (const auto& [name, expression] : o.variables)
        context.setVariable(name, expression);
    // Long documents show how far preparation and each export have come.
    ProgressLine prepared(o.program, "pages prepared");
    // The callback holds a reference to the local progress line, so it must not be called after
    // this function ends.
    context.setProgress([&](int pages) { prepared.show(pages); });
    const report::Document doc = report::prepare(t, context);
    prepared.finish();
    if (!o.pdf.isEmpty()) {
        ProgressLine written(o.program, "PDF pages written");
        report::exportPdf(doc, o.pdf, {}, [&](int pages) { written.show(pages); });
        written.finish();
        // Printed only once the export has returned, so a failed export that throws names no file.
        std::printf("%s\n", o.pdf.toUtf8().constData());
    }
    if (!o.jpeg.isEmpty()) {
        ProgressLine written(o.program, "JPEG pages written");
        const QStringList files = report::exportJpeg(doc, o.jpeg, -1, [&](int pages) { written.show(pages); });
        written.finish();
        for (const QString& f : files)
            std::printf("%s\n", f.toUtf8().constData());
    }
    std::fprintf(stderr, "%s: %zu page(s)\n", o.program, doc.pages.size());
    return doc;
}

report::Document renderTemplate(const RenderOptions& o)
{
    // Loaded before the library starts, so a bad template fails without starting it. The session
    // is declared last and closes only after renderLoaded has returned.
    const report::Template t = loadTemplate(o);
    std::unique_ptr<printing::LibrarySession> session;
    if (!o.library.isEmpty())
        session = std::make_unique<printing::LibrarySession>(o.library);
    return renderLoaded(t, o);
}

} // namespace jrx::tools
