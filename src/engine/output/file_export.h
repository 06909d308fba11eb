#pragma once

#include "engine/layout/document.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace jrx::report {

// The document information a PDF carries. The author and subject name this
// engine; the title defaults to the document's.
struct PdfInfo {
    QString title;
    QString author = QStringLiteral("JRX Report");
    QString subject = QStringLiteral("JRX Report PDF export");
};

// Told after each page an export has written, for progress lines.
using PagesWritten = std::function<void(int pagesDone)>;

// Writes the document as a PDF: text stays text (searchable, Thai extracts
// as written), fonts embedded as subsets. An existing file is replaced only
// once the whole PDF is written. Raises jrx::Error naming the file.
void exportPdf(const Document& document, const QString& path, const PdfInfo& info = {},
               const PagesWritten& progress = {});

// Writes one JPEG per page (quality 90, 96 dots per inch recorded), named by
// inserting "." and the page number before the extension: "D.JPG" gives
// "D.1.JPG", "D.2.JPG" ...; a name without extension gets ".1", ".2" ...
// With maxPages >= 0 only the first maxPages pages are written. Files are
// written in page order and each replaces an existing one only once it is
// whole; returns them in that order. Raises jrx::Error naming the file and
// the system's reason ("No space left on device"); the pages after that file
// are not written.
QStringList exportJpeg(const Document& document, const QString& path, int maxPages = -1,
                       const PagesWritten& progress = {});

// exportJpeg() in two halves, so that other work can go on while the first
// pages are encoded: made, it draws the first few pages (as many as are
// encoded at once) and hands their encoding to the process's workers, which
// store each under a temporary name; write() draws the rest and gives every
// file its name, as exportJpeg() does. Until then no file of that name is
// made or replaced. The document must outlive it; dropped unwritten, it waits
// for its encoders and leaves nothing behind.
class JpegPages {
public:
    JpegPages(const Document& document, const QString& path, int maxPages = -1);
    ~JpegPages();
    JpegPages(const JpegPages&) = delete;
    JpegPages& operator=(const JpegPages&) = delete;

    QStringList write(const PagesWritten& progress = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The file name exportJpeg() gives page pageNumber (1-based).
QString pageFileName(const QString& path, int pageNumber);

// One page drawn on white at the given resolution (A4 at 96 dpi is 794 × 1123).
QImage renderPage(const Page& page, double dotsPerInch);

} // namespace jrx::report
