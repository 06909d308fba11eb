/*
 * Reads the command line into RenderOptions and ends the process on a mistake. One pass over the
 * arguments fills the fields, then checks on the whole set refuse combinations that cannot work
 * together. Those checks wait for the end because options may come in any order. Both usageError
 * forms end in the same message, usage text and exit status.
 */
#include "render_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace jrx::tools {

namespace {

void printUsage(std::FILE* to, const char* program, bool shows)
{
    // The empty string padded to the program name's length aligns the second line: for jrx-render,
    // 7 + 10 + 1 puts both option lists at column 18.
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
    // std::exit does not unwind the stack, so destructors of the callers' local objects do not
    // run.
    std::exit(2);
}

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
        // Moves the loop's own index, so the value is not read again as an argument: with --pdf at
        // 1, the value is at 2 and the loop goes on at 3. The next argument is taken even if it
        // begins with a dash.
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
            // Only the first '=' splits: DOCNO='SO6401001' has it at 5, giving the name DOCNO and
            // the expression with its quotes. Both -1 (no '=') and 0 (no name) are refused, while
            // an empty expression passes.
            const qsizetype eq = v.indexOf(u'=');
            if (eq <= 0)
                usage(QStringLiteral("--var takes NAME=EXPR, not \"%1\"").arg(v));
            o.variables.append({v.left(eq), v.mid(eq + 1)});
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Acts as soon as it is reached, so a mistake earlier on the line is reported instead.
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
    // The words were split at spaces with empty parts dropped, so extra spaces do not count; three
    // words leave out PARAMNO.
    if (!o.library.isEmpty() && (o.library.size() < 3 || o.library.size() > 4))
        usage(QStringLiteral("--library takes \"MENUID USERID DATABASE [PARAMNO]\""));
    if (!o.docNo.isEmpty() && o.library.isEmpty())
        usage(QStringLiteral("--docno needs --library"));
    return o;
}

[[noreturn]] void usageError(const RenderOptions& o, const QString& problem)
{
    usageError(o.program, o.shows, problem);
}

} // namespace jrx::tools
