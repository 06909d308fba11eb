#include "render_job.h"

#include "platform/base/error.h"
#include "platform/db/connection.h"
#include "platform/report/export.h"
#include "platform/report/prepare.h"
#include "platform/report/text_layout.h"
#include "printing/report_context.h"

#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace jrx::tools {

namespace {

void printUsage(std::FILE* to, const char* program, bool shows)
{
    std::fprintf(to,
                 "usage: %s TEMPLATE [--conn SETTINGS | --library ARGS --docno DOCNO] [--var NAME=EXPR]...\n"
                 "       %*s [--pdf FILE] [--jpeg FILE]\n",
                 program, static_cast<int>(std::strlen(program)), "");
    if (shows)
        std::fputs("  shows the prepared pages in the preview window; --pdf and --jpeg also write them\n", to);
    std::fputs(
        "  --conn     provider=PostgreSQL;server=HOST-OR-SOCKET-DIR;port=5432;database=NAME;user=NAME\n"
        "             (the password is taken from JRX_DB_PASSWORD, never from the command line)\n"
        "  --library  \"MENUID USERID DATABASE [PARAMNO]\": start the library as its host would, in this\n"
        "             folder (databasetype.dat, Server.Dat, jrxlib.ini), and give the template what the\n"
        "             print dialog gives it: the company connection, FrxCompanyConfig, FrxUserName,\n"
        "             Tell_Real_Thai, GetUserNameTable and DOCNO (from --docno)\n"
        "  --var      a report variable; its value is expression text: --var \"DOCNO='SO6401001'\"\n"
        "  --jpeg     one file per page: FILE.jpg gives FILE.1.jpg, FILE.2.jpg ...\n",
        to);
}

[[noreturn]] void usageError(const char* program, bool shows, const QString& problem)
{
    std::fprintf(stderr, "%s: %s\n", program, problem.toUtf8().constData());
    printUsage(stderr, program, shows);
    std::exit(2);
}

// "key=value;key=value", keys in any letter case.
std::unique_ptr<db::Connection> connect(const RenderOptions& o)
{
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
            usageError(o.program, o.shows, QStringLiteral("--conn has no setting \"%1\"").arg(pair.left(eq)));
    }
    s.password = qEnvironmentVariable("JRX_DB_PASSWORD");
    c->open();
    return c;
}

// "jrx-render: 20 pages prepared" on standard error, rewritten every tenth
// page, so a long document shows it is moving; short ones show nothing.
class ProgressLine {
public:
    ProgressLine(const char* program, const char* what) : m_program(program), m_what(what) { }
    void show(int pages)
    {
        if (pages % 10 != 0)
            return;
        std::fprintf(stderr, "\r%s: %d %s", m_program, pages, m_what);
        m_shown = true;
    }
    void finish()
    {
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

RenderOptions parseRenderOptions(int argc, char** argv, const char* program, bool shows)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    RenderOptions o;
    o.program = program;
    o.shows = shows;
    const auto usage = [&](const QString& problem) { usageError(program, shows, problem); };
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                usage(a + QStringLiteral(" needs a value"));
            return args[++i];
        };
        if (a == QLatin1String("--conn"))
            o.connection = value();
        else if (a == QLatin1String("--library"))
            o.library = value().split(u' ', Qt::SkipEmptyParts);
        else if (a == QLatin1String("--docno"))
            o.docNo = value();
        else if (a == QLatin1String("--pdf"))
            o.pdf = value();
        else if (a == QLatin1String("--jpeg"))
            o.jpeg = value();
        else if (a == QLatin1String("--var")) {
            const QString v = value();
            const qsizetype eq = v.indexOf(u'=');
            if (eq <= 0)
                usage(QStringLiteral("--var takes NAME=EXPR, not \"%1\"").arg(v));
            o.variables.append({v.left(eq), v.mid(eq + 1)});
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            printUsage(stdout, program, shows);
            std::exit(0);
        } else if (a.startsWith(u'-'))
            usage(QStringLiteral("unknown option ") + a);
        else if (o.templatePath.isEmpty())
            o.templatePath = a;
        else
            usage(QStringLiteral("only one template may be given"));
    }
    if (o.templatePath.isEmpty())
        usage(QStringLiteral("no template given"));
    if (o.pdf.isEmpty() && o.jpeg.isEmpty() && !shows)
        usage(QStringLiteral("nothing to do: give --pdf or --jpeg (jrx-preview shows the pages)"));
    if (!o.library.isEmpty() && !o.connection.isEmpty())
        usage(QStringLiteral("--library brings its own connection; leave out --conn"));
    if (!o.library.isEmpty() && (o.library.size() < 3 || o.library.size() > 4))
        usage(QStringLiteral("--library takes \"MENUID USERID DATABASE [PARAMNO]\""));
    if (!o.docNo.isEmpty() && o.library.isEmpty())
        usage(QStringLiteral("--docno needs --library"));
    return o;
}

report::Document renderTemplate(const RenderOptions& o)
{
    // A blank page written for a template that is not there would pass
    // for a rendering: a script that checks the exit code must learn.
    if (!QFileInfo(o.templatePath).isFile())
        throw Error(QStringLiteral("%1: no such template file").arg(o.templatePath));
    const report::Template t = report::Template::load(o.templatePath);
    if (t.isEmpty())
        throw Error(QStringLiteral("%1 holds no bands: there is nothing to render").arg(o.templatePath));
    report::TextLayouts::prepareInBackground(t);
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<printing::LibrarySession> session;
    std::unique_ptr<printing::LibraryReportContext> library;
    report::ReportContext plainContext;
    if (!o.library.isEmpty()) {
        session = std::make_unique<printing::LibrarySession>(o.library);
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
    context.setProgress([&](int pages) { prepared.show(pages); });
    const report::Document doc = report::prepare(t, context);
    prepared.finish();
    if (!o.pdf.isEmpty()) {
        ProgressLine written(o.program, "PDF pages written");
        report::exportPdf(doc, o.pdf, {}, [&](int pages) { written.show(pages); });
        written.finish();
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

} // namespace jrx::tools
