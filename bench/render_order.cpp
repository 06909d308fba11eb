// A document rendered the way the library renders it for the print dialog:
// the library started as a host starts it (menu 12, user 7, the company
// database), the template set up with the library's datasets, variables and
// functions, prepared once, and written as PDF and, when asked, JPEG pages.
//
//   bench-render --database DB --template FILE --doc DOCNO --pdf FILE [--jpeg FILE]

#include "args.h"
#include "library_start.h"

#include "JRXLib.h"
#include "platform/base/error.h"
#include "platform/report/export.h"
#include "printing/report_output.h"

#include <QString>

using jrx::bench::Args;

int main(int argc, char** argv)
{
    const Args args(argc, argv);
    jrx::bench::startLibrary(args, "bench-render");
    try {
        jrx::printing::ReportOutput report;
        report.setupTemplate(QString::fromStdString(args.text("template")), QString::fromStdString(args.text("doc")));
        const jrx::report::Document document = report.prepare();
        jrx::report::exportPdf(document, QString::fromStdString(args.text("pdf")));
        if (args.has("jpeg"))
            jrx::report::exportJpeg(document, QString::fromStdString(args.text("jpeg")));
    } catch (const jrx::Error& error) {
        Args::fail(error.message().toStdString());
    }
    JRXLibClose();
    return 0;
}
