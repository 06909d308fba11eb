#pragma once

// What jrx-render and jrx-preview share: their command line and the
// preparation of a template with what it asks for. For template authors and
// operators: errors name the template position or the failing query.
#include "platform/report/document.h"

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

// Prepares the template with the data the options name (starting the library
// for --library, and closing it again) and writes the PDF and JPEG files asked
// for, their names on standard output and progress on standard error.
// Returns the prepared document. Throws jrx::Error.
report::Document renderTemplate(const RenderOptions& options);

} // namespace jrx::tools
