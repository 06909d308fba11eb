#pragma once

// The command line jrx-render and jrx-preview share. Needs Qt Core alone, so
// a program reads it before the report engine is loaded.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace jrx::tools {

struct RenderOptions {
    const char* program = ""; // the name messages begin with
    bool shows = false; // the program shows the pages
    QString templatePath;
    QString connection;
    QStringList library; // the host's four arguments
    QString docNo;
    QList<std::pair<QString, QString>> variables;
    QString pdf, jpeg;
};

// The command line of `program` (argv[0] is not read): on a mistake the usage goes to standard
// error and the process exits with status 2; --help prints it and exits
// with 0. A program that shows the prepared document (`shows`) needs neither
// --pdf nor --jpeg.
RenderOptions parseRenderOptions(int argc, char** argv, const char* program, bool shows);

// A mistake in the options found after they were read: the problem and the
// usage go to standard error, and the process exits with status 2.
[[noreturn]] void usageError(const RenderOptions& options, const QString& problem);

} // namespace jrx::tools
