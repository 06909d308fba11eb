#pragma once

#include "engine/layout/document.h"

#include <QString>

namespace jrx::report {

// Sends the document as a PDF to the CUPS queue of that name (empty: the
// system's default queue), with the given number of copies, under the
// document's title. Returns the job id. Raises jrx::Error with CUPS's reason
// when the queue refuses the job or cannot be reached.
int printDocument(const Document& document, const QString& printerName, int copies = 1);

// Sends a PDF file as it is; the same rules as printDocument().
int printPdfFile(const QString& pdfPath, const QString& printerName, int copies, const QString& title);

} // namespace jrx::report
