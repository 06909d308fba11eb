#include "engine/print/print.h"

#include "engine/output/file_export.h"
#include "services/base/error.h"

#include <QTemporaryDir>
#include <cups/cups.h>

namespace jrx::report {

int printPdfFile(const QString& pdfPath, const QString& printerName, int copies, const QString& title)
{
    QString printer = printerName;
    if (printer.isEmpty()) {
        const char* fallback = cupsGetDefault();
        if (!fallback)
            throw Error(QStringLiteral("no printer was named and the system has no default printer"));
        printer = QString::fromUtf8(fallback);
    }
    cups_option_t* options = nullptr;
    int optionCount = 0;
    optionCount = cupsAddOption("copies", QByteArray::number(std::max(copies, 1)).constData(), optionCount, &options);
    optionCount = cupsAddOption("document-format", "application/pdf", optionCount, &options);
    const QString jobTitle = title.isEmpty() ? QStringLiteral("report") : title;
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), pdfPath.toUtf8().constData(),
                                   jobTitle.toUtf8().constData(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job <= 0)
        throw Error(QStringLiteral("printer %1 did not take the document: %2")
                        .arg(printer, QString::fromUtf8(cupsLastErrorString())));
    return job;
}

int printDocument(const Document& document, const QString& printerName, int copies)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Error(QStringLiteral("cannot make a temporary folder for printing: %1").arg(dir.errorString()));
    const QString pdf = dir.filePath(QStringLiteral("document.pdf"));
    exportPdf(document, pdf);
    return printPdfFile(pdf, printerName, copies, document.title);
}

} // namespace jrx::report
