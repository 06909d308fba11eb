#pragma once

#include "engine/layout/document.h"
#include "engine/output/file_export.h"

class QIODevice;

namespace jrx::report {

// Writes the document as a PDF to out, page by page, telling progress after
// each page. Returns false when the device refused bytes (its own error then
// says why). Raises jrx::Error when a font of the document cannot be embedded.
bool writePdf(const Document& document, QIODevice& out, const PdfInfo& info, const PagesWritten& progress);

} // namespace jrx::report
