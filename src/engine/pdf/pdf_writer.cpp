#include "engine/pdf/pdf_writer.h"

#include "engine/layout/item_geometry.h"
#include "engine/paint/stroke_batch.h"
#include "engine/pdf/pdf_canvas.h"
#include "engine/pdf/pdf_file.h"
#include "engine/pdf/pdf_fonts.h"
#include "engine/pdf/pdf_text.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <cmath>

namespace jrx::report {
namespace {

// Pictures as image objects, each written once however often it is shown
// (a logo in every page header).
class PdfImages {
public:
    explicit PdfImages(PdfFile& file) : m_file(file) { }

    // The picture's resource number ("/I" + number).
    int nameOf(const QImage& image)
    {
        const auto found = m_names.constFind(image.cacheKey());
        if (found != m_names.constEnd())
            return *found;
        const int name = int(m_objects.size()) + 1;
        const int object = m_file.reserve();
        write(object, image);
        m_objects.push_back(object);
        m_names.insert(image.cacheKey(), name);
        return name;
    }
    const std::vector<int>& objects() const { return m_objects; }

private:
    void write(int object, const QImage& image)
    {
        // Colours without premultiplied opacity, and the opacity apart when
        // any pixel has some: lossless, as the page was drawn.
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        const int w = argb.width(), h = argb.height();
        QByteArray rgb(qsizetype(w) * h * 3, Qt::Uninitialized), alpha(qsizetype(w) * h, Qt::Uninitialized);
        bool opaque = true;
        char* c = rgb.data();
        char* a = alpha.data();
        for (int y = 0; y < h; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                *c++ = char(qRed(row[x]));
                *c++ = char(qGreen(row[x]));
                *c++ = char(qBlue(row[x]));
                *a++ = char(qAlpha(row[x]));
                opaque = opaque && qAlpha(row[x]) == 255;
            }
        }
        const QByteArray size = "/Width " + QByteArray::number(w) + " /Height " + QByteArray::number(h);
        QByteArray mask;
        if (!opaque) {
            const int maskObject = m_file.reserve();
            m_file.writeStream(maskObject, alpha,
                               "/Type /XObject /Subtype /Image " + size +
                                   " /ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate true");
            mask = " /SMask " + QByteArray::number(maskObject) + " 0 R";
        }
        m_file.writeStream(object, rgb,
                           "/Type /XObject /Subtype /Image " + size +
                               " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true" + mask);
    }

    PdfFile& m_file;
    QHash<qint64, int> m_names;
    std::vector<int> m_objects;
};

int pdfCap(LineCap cap)
{
    return cap == LineCap::Square ? 2 : 0;
}

// One gathered run of lines and frame sides as one PDF path.
void strokeSegments(PdfCanvas& canvas, const StrokeStyle& style, const std::vector<QLineF>& segments)
{
    canvas.setStroke(style.color);
    canvas.setLineWidth(style.width);
    canvas.setLineCap(pdfCap(style.cap));
    for (const QLineF& s : segments) {
        canvas.moveTo(s.p1());
        canvas.lineTo(s.p2());
    }
    canvas.ops() += "S\n";
}

struct ItemWriter {
    PdfCanvas& canvas;
    StrokeBatch& strokes;
    PdfText& text;
    PdfImages& images;

    void operator()(const TextItem& t) const { text.draw(canvas, t); }

    void operator()(const LineItem& l) const { strokes.addLine(l); }

    void operator()(const BoxItem& b) const
    {
        if (b.fill.isValid()) {
            strokes.flush();
            canvas.setFill(b.fill);
            canvas.rectangle(b.box);
            canvas.ops() += "f\n";
        }
        strokes.addFrame(b);
    }

    void operator()(const ImageItem& i) const
    {
        strokes.flush();
        if (i.image.isNull())
            return;
        const int name = images.nameOf(i.image);
        const PicturePlacement placement = picturePlacement(i, i.image.size());
        // The image's first row at its top: the page's y axis points down.
        const double w = i.image.width() * placement.scaleX, h = i.image.height() * placement.scaleY;
        canvas.ops() += "q ";
        for (const double v : {w, 0.0, 0.0, -h, placement.origin.x(), placement.origin.y() + h})
            canvas.number(v);
        canvas.ops() += "cm /I" + QByteArray::number(name) + " Do Q\n";
    }

    void operator()(const BarcodeItem& b) const
    {
        strokes.flush();
        if (b.columns <= 0 || b.rows <= 0)
            return;
        const QSizeF module = barcodeModule(b);
        const QPointF origin = barcodeOrigin(b, module);
        canvas.setFill(b.color);
        for (const QRectF& bar : b.bars)
            canvas.rectangle(barOnPage(bar, origin, module));
        canvas.ops() += "f\n";
    }

    void operator()(const CheckBoxItem& c) const
    {
        strokes.flush();
        const CheckBoxShape shape = checkBoxShape(c);
        canvas.setStroke(c.color);
        canvas.setLineCap(pdfCap(kLineCap));
        canvas.setLineWidth(shape.frameWidth);
        canvas.rectangle(c.box);
        canvas.ops() += "S\n";
        if (!c.checked)
            return;
        canvas.setLineWidth(shape.tickWidth);
        canvas.moveTo(shape.tick[0]);
        for (size_t k = 1; k < shape.tick.size(); ++k)
            canvas.lineTo(shape.tick[k]);
        canvas.ops() += "S\n";
    }
};

QByteArray references(const std::vector<int>& objects, const char* prefix)
{
    QByteArray out;
    for (size_t i = 0; i < objects.size(); ++i)
        out += " /" + QByteArray(prefix) + QByteArray::number(qsizetype(i) + 1) + ' ' + QByteArray::number(objects[i]) +
            " 0 R";
    return out;
}

} // namespace

bool writePdf(const Document& document, QIODevice& out, const PdfInfo& info, const PagesWritten& progress)
{
    PdfFile file(out);
    const int pagesObject = file.reserve();
    const int resourcesObject = file.reserve();
    PdfFonts fonts(file);
    PdfImages images(file);
    PdfOpacities opacities;
    PdfText text(fonts);

    // A document without pages still gives one blank page, as a reader expects a page.
    const Page blank{QSizeF(595.28, 841.89), {}};
    const size_t pageCount = std::max<size_t>(document.pages.size(), 1);
    QByteArray kids;
    for (size_t i = 0; i < pageCount; ++i) {
        const Page& page = document.pages.empty() ? blank : document.pages[i];
        PdfCanvas canvas(page.size, opacities);
        StrokeBatch strokes([&canvas](const StrokeStyle& style, const std::vector<QLineF>& segments) {
            strokeSegments(canvas, style, segments);
        });
        text.newPage();
        const ItemWriter writer{canvas, strokes, text, images};
        for (const PageItem& item : page.items)
            std::visit(writer, item);
        strokes.flush();
        const int contents = file.reserve();
        file.writeStream(contents, canvas.finished());
        const int pageObject = file.reserve();
        file.write(pageObject,
                   "<< /Type /Page /Parent " + QByteArray::number(pagesObject) + " 0 R /MediaBox [0 0 " +
                       pdfNumber(page.size.width()) + ' ' + pdfNumber(page.size.height()) + "] /Contents " +
                       QByteArray::number(contents) + " 0 R /Resources " + QByteArray::number(resourcesObject) +
                       " 0 R >>");
        kids += QByteArray::number(pageObject) + " 0 R ";
        if (progress && !document.pages.empty())
            progress(int(i) + 1);
    }

    fonts.writeAll();
    QByteArray fontRefs;
    for (const auto& [font, object] : fonts.objects())
        fontRefs += " /F" + QByteArray::number(font) + ' ' + QByteArray::number(object) + " 0 R";
    QByteArray states;
    for (auto it = opacities.all().constBegin(); it != opacities.all().constEnd(); ++it)
        states += " /a" + QByteArray::number(it.value()) + " << /CA " + pdfNumber(it.key().first / 255.0) + " /ca " +
            pdfNumber(it.key().second / 255.0) + " >>";
    file.write(resourcesObject,
               "<< /Font <<" + fontRefs + " >> /XObject <<" + references(images.objects(), "I") + " >> /ExtGState <<" +
                   states + " >> >>");
    kids.chop(1);
    file.write(pagesObject,
               "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(pageCount)) + " >>");

    const int infoObject = file.reserve();
    const QString title = info.title.isEmpty() ? document.title : info.title;
    file.write(infoObject,
               "<< /Title " + pdfTextString(title) + " /Author " + pdfTextString(info.author) + " /Subject " +
                   pdfTextString(info.subject) + " /Creator " + pdfTextString(info.author) + " /Producer " +
                   pdfTextString(info.author) + " /CreationDate (D:" +
                   QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z) >>");
    const int catalog = file.reserve();
    file.write(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesObject) + " 0 R >>");
    file.finish(catalog, infoObject);
    return file.ok();
}

} // namespace jrx::report
