#include "engine/output/file_export.h"

#include "engine/paint/page_painter.h"
#include "engine/pdf/pdf_writer.h"
#include "services/base/error.h"
#include "services/base/task_group.h"

#include <QSaveFile>
#include <algorithm>
#include <cairo.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <sys/mman.h>
#include <turbojpeg.h>
#include <unistd.h>

namespace jrx::report {
namespace {

constexpr double kJpegDpi = 96;
constexpr int kJpegQuality = 90;

void openForWriting(QSaveFile& file, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    if (!file.open(mode))
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), file.errorString()));
}

void commit(QSaveFile& file)
{
    if (!file.commit())
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), file.errorString()));
}

// The system's reason for errno `error`, in English whatever the process's
// locale, as the library's own messages are.
QString systemReason(int error)
{
    const char* reason = strerrordesc_np(error);
    return reason ? QString::fromUtf8(reason) : QStringLiteral("error %1").arg(error);
}

// Writes all of `bytes` to the file's temporary copy and has the system put
// them on the disk, which commit() would otherwise wait for: committed later,
// the file only takes its name. The error names the file and the system's
// reason ("No space left on device"), taken here, on the thread that wrote:
// QFile takes a write the disk had room for only in part for no error, and
// then reports none ("Unknown error").
void writeAndSync(QSaveFile& file, const QByteArray& bytes)
{
    openForWriting(file, QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(file.handle(), bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString reason = systemReason(n < 0 ? errno : ENOSPC);
            file.cancelWriting();
            throw Error(QStringLiteral("%1 cannot be written: %2").arg(file.fileName(), reason));
        }
        done += qsizetype(n);
    }
    ::fdatasync(file.handle()); // as commit() does, whose failure to sync is no error either
}

// The JFIF header's resolution: unit 1 (dots per inch), then the horizontal
// and vertical density, big-endian. The encoder writes the header with no
// unit and a density of 1 x 1.
void recordJpegResolution(QByteArray& jpeg, int dotsPerInch)
{
    if (jpeg.size() < 18 || jpeg.mid(6, 5) != QByteArray("JFIF\0", 5))
        throw Error(QStringLiteral("the JPEG encoder wrote no JFIF header"));
    const char density[] = {1, char(dotsPerInch >> 8), char(dotsPerInch & 0xff), char(dotsPerInch >> 8),
                            char(dotsPerInch & 0xff)};
    jpeg.replace(13, int(sizeof density), density, int(sizeof density));
}

// A drawn page as a baseline JPEG, made as Qt's writer makes it at the same
// quality (4:2:0 chroma, the accurate DCT): the same bytes in four fifths of
// the time, without converting every row to RGB first. `name` is the file the
// page goes to, for the error.
QByteArray encodeJpeg(const QImage& image, const QString& name)
{
    tjhandle encoder = tjInitCompress();
    if (!encoder)
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(name, QString::fromUtf8(tjGetErrorStr2(nullptr))));
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // QImage's RGB32 is a native-endian xRGB word: B, G, R, x in memory.
    const int failed = tjCompress2(encoder, image.constBits(), image.width(), int(image.bytesPerLine()), image.height(),
                                   TJPF_BGRX, &data, &size, TJSAMP_420, kJpegQuality, TJFLAG_ACCURATEDCT);
    const QString reason = failed ? QString::fromUtf8(tjGetErrorStr2(encoder)) : QString();
    QByteArray jpeg = failed ? QByteArray() : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    tjFree(data);
    tjDestroy(encoder);
    if (failed)
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(name, reason));
    recordJpegResolution(jpeg, int(kJpegDpi));
    return jpeg;
}

// A page's pixels in memory mapped for them alone, given back to the system
// as the image goes. Taken from malloc, the first of these few megabytes to
// be freed makes glibc map no block of that size any more but carve it from
// the arena of the thread asking, and each worker's arena then kept a page's
// worth resident for good: a host opening the print dialog over and over
// grew by tens of megabytes.
struct PagePixels {
    void* start;
    size_t bytes;
};

void unmapPixels(void* info)
{
    const auto* pixels = static_cast<PagePixels*>(info);
    munmap(pixels->start, pixels->bytes);
    delete pixels;
}

// A page's image, white: a few megabytes of fresh memory, each 4 KB of which
// costs a page fault when first written (about 2 ms a page in all).
QImage blankPage(const QSizeF& size, double dotsPerInch)
{
    const double scale = dotsPerInch / 72.0;
    const int width = std::max(1, int(std::lround(size.width() * scale)));
    const int height = std::max(1, int(std::lround(size.height() * scale)));
    const qsizetype bytesPerLine = qsizetype(width) * 4;
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    void* start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        throw Error(QStringLiteral("There is no memory for a page image of %1 x %2 pixels: %3")
                        .arg(width)
                        .arg(height)
                        .arg(systemReason(errno)));
    QImage image(static_cast<uchar*>(start), width, height, bytesPerLine, QImage::Format_RGB32, &unmapPixels,
                 new PagePixels{start, bytes});
    image.fill(Qt::white);
    const int dotsPerMeter = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

// Draws the page on an image blankPage() made at the same resolution.
void drawOnto(QImage& image, const Page& page, double dotsPerInch)
{
    // QImage's RGB32 is Cairo's RGB24: both 32-bit native-endian xRGB words.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_RGB24, image.width(),
                                                                   image.height(), int(image.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, dotsPerInch / 72.0, dotsPerInch / 72.0);
    paintPage(cr, page);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
}

// A page encoded and written under a temporary name beside its own, on
// disk: what is left is to commit it, in page order.
std::unique_ptr<QSaveFile> encodeAndStore(const QImage& image, const QString& name)
{
    auto file = std::make_unique<QSaveFile>(name);
    writeAndSync(*file, encodeJpeg(image, name));
    return file;
}

} // namespace

void exportPdf(const Document& document, const QString& path, const PdfInfo& info, const PagesWritten& progress)
{
    QSaveFile file(path);
    openForWriting(file, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QString failure;
    try {
        if (!writePdf(document, file, info, progress))
            failure = file.errorString();
    } catch (const Error& error) { // a font that cannot be embedded
        failure = error.message();
    }
    if (!failure.isEmpty()) {
        file.cancelWriting();
        throw Error(QStringLiteral("%1 cannot be written: %2").arg(path, failure));
    }
    commit(file);
}

QImage renderPage(const Page& page, double dotsPerInch)
{
    QImage image = blankPage(page.size, dotsPerInch);
    drawOnto(image, page, dotsPerInch);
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

// Pages are drawn on the thread that writes them, one after another: drawing
// goes through the process's one text layout cache. Their blank images need
// nothing shared, so the process's workers make them ahead of the drawing,
// and likewise encode and store a drawn page while the next pages are drawn.
// At most `encoders` pages wait; files take their names in page order. Each
// job owns its image and its file; a page stored and never committed leaves
// no file.
struct JpegPages::Private {
    Private(const Document& document, const QString& path) : document(document), path(path) { }

    const Document& document;
    QString path;
    size_t pages = 0;
    size_t encoders = std::min<size_t>(workerThreadBudget(), 4);
    size_t drawn = 0;
    std::deque<Task<QImage>> blanks; // of the pages after those drawn
    std::deque<Task<std::unique_ptr<QSaveFile>>> encoding; // of the pages drawn and not yet written
    // Destroyed first: a page no worker has started is dropped, one being
    // stored ends before its file goes.
    TaskGroup workers;

    void startBlanks(size_t upTo)
    {
        for (size_t page = drawn + blanks.size(); page < std::min(upTo, pages); ++page)
            blanks.push_back(workers.run([size = document.pages[page].size] { return blankPage(size, kJpegDpi); }));
    }

    void drawNext()
    {
        startBlanks(drawn + 2); // the next page's made while this one is drawn
        QImage image = blanks.front().get();
        blanks.pop_front();
        drawOnto(image, document.pages[drawn], kJpegDpi);
        encoding.push_back(workers.run([image = std::move(image), name = pageFileName(path, int(drawn) + 1)] {
            return encodeAndStore(image, name);
        }));
        ++drawn;
    }
};

JpegPages::JpegPages(const Document& document, const QString& path, int maxPages)
    : d(std::make_unique<Private>(document, path))
{
    d->pages = maxPages < 0 ? document.pages.size() : std::min(document.pages.size(), size_t(maxPages));
    d->startBlanks(d->encoders);
    while (d->drawn < d->pages && d->encoding.size() < d->encoders)
        d->drawNext();
}

JpegPages::~JpegPages() = default;

QStringList JpegPages::write(const PagesWritten& progress)
{
    QStringList written;
    while (!d->encoding.empty()) {
        const std::unique_ptr<QSaveFile> file = d->encoding.front().get();
        d->encoding.pop_front();
        commit(*file);
        written << file->fileName();
        if (progress)
            progress(int(written.size()));
        if (d->drawn < d->pages)
            d->drawNext();
    }
    return written;
}

QStringList exportJpeg(const Document& document, const QString& path, int maxPages, const PagesWritten& progress)
{
    return JpegPages(document, path, maxPages).write(progress);
}

} // namespace jrx::report
