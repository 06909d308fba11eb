#include "platform/report/export.h"

#include "platform/base/error.h"
#include "platform/report/page_painter.h"

#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>

namespace jrx::report {
namespace {

constexpr double kJpegDpi = 96;
constexpr int kJpegQuality = 90;

cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length)
{
    auto* file = static_cast<QSaveFile*>(closure);
    return file->write(reinterpret_cast<const char*>(data), length) == qint64(length) ? CAIRO_STATUS_SUCCESS
                                                                                      : CAIRO_STATUS_WRITE_ERROR;
}

// The system's reason when the file itself failed ("No space left on
// device"); the image writer's own only when the file did not fail.
QString writeFailure(const QSaveFile& file, const QImageWriter& writer)
{
    return file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
}

void openForWriting(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), file.errorString()));
}

void commit(QSaveFile& file)
{
    if (!file.commit())
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

void exportPdf(const Document& document, const QString& path, const PdfInfo& info, const PagesWritten& progress)
{
    QSaveFile file(path);
    openForWriting(file);
    const QSizeF first = document.pages.empty() ? QSizeF(595.28, 841.89) : document.pages.front().size;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(writeToFile, &file, first.width(), first.height());
    const QString title = info.title.isEmpty() ? document.title : info.title;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, info.author.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, info.subject.toUtf8().constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, info.author.toUtf8().constData());
    cairo_t* cr = cairo_create(surface);
    for (size_t i = 0; i < document.pages.size(); ++i) {
        const Page& page = document.pages[i];
        cairo_pdf_surface_set_size(surface, page.size.width(), page.size.height());
        paintPage(cr, page);
        cairo_show_page(cr);
        if (progress)
            progress(int(i) + 1);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        file.cancelWriting();
        throw Error(
            QStringLiteral("%1 cannot be written: %2").arg(path, QString::fromUtf8(cairo_status_to_string(status))));
    }
    commit(file);
}

QImage renderPage(const Page& page, double dotsPerInch)
{
    const double scale = dotsPerInch / 72.0;
    QImage image(int(std::lround(page.size.width() * scale)), int(std::lround(page.size.height() * scale)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    // QImage's RGB32 is Cairo's RGB24: both 32-bit native-endian xRGB words.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_RGB24, image.width(),
                                                                   image.height(), int(image.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    paintPage(cr, page);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    const int dotsPerMeter = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

QString pageFileName(const QString& path, int pageNumber)
{
    const int slash = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    const int dot = int(path.lastIndexOf(u'.'));
    const QString number = u'.' + QString::number(pageNumber);
    if (dot <= slash + 1) // no extension (or a name that only starts with a dot)
        return path + number;
    return path.left(dot) + number + path.mid(dot);
}

QStringList exportJpeg(const Document& document, const QString& path, int maxPages, const PagesWritten& progress)
{
    QStringList written;
    const size_t pages = maxPages < 0 ? document.pages.size() : std::min(document.pages.size(), size_t(maxPages));
    for (size_t i = 0; i < pages; ++i) {
        const QString name = pageFileName(path, int(i) + 1);
        const QImage image = renderPage(document.pages[i], kJpegDpi);
        QSaveFile file(name);
        openForWriting(file);
        QImageWriter writer(&file, "jpeg");
        writer.setQuality(kJpegQuality);
        if (!writer.write(image)) {
            const QString reason = writeFailure(file, writer);
            file.cancelWriting();
            throw Error(QStringLiteral("%1 cannot be written: %2").arg(name, reason));
        }
        commit(file);
        written << name;
        if (progress)
            progress(int(i) + 1);
    }
    return written;
}

} // namespace jrx::report
