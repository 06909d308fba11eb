#include "engine/paint/page_painter.h"

#include "engine/layout/item_geometry.h"
#include "engine/paint/stroke_batch.h"
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <vector>

namespace jrx::report {
namespace {

void setColor(cairo_t* cr, const QColor& c)
{
    cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

cairo_line_cap_t cairoCap(LineCap cap)
{
    return cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT;
}

// One gathered run of lines and frame sides as one Cairo path.
void strokeSegments(cairo_t* cr, const StrokeStyle& style, const std::vector<QLineF>& segments)
{
    cairo_save(cr);
    setColor(cr, style.color);
    cairo_set_line_width(cr, style.width);
    cairo_set_line_cap(cr, cairoCap(style.cap));
    cairo_new_path(cr);
    for (const QLineF& segment : segments) {
        cairo_move_to(cr, segment.x1(), segment.y1());
        cairo_line_to(cr, segment.x2(), segment.y2());
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}

struct ItemPainter {
    cairo_t* cr;
    StrokeBatch& strokes;

    void operator()(const TextItem& t) const { TextLayouts::shared().draw(cr, t); }

    void operator()(const LineItem& l) const { strokes.addLine(l); }

    void operator()(const BoxItem& b) const
    {
        if (b.fill.isValid()) {
            strokes.flush();
            setColor(cr, b.fill);
            cairo_rectangle(cr, b.box.x(), b.box.y(), b.box.width(), b.box.height());
            cairo_fill(cr);
        }
        strokes.addFrame(b);
    }

    void operator()(const ImageItem& i) const
    {
        strokes.flush();
        QImage image = i.image;
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cairo_surface_t* source =
            cairo_image_surface_create_for_data(const_cast<uchar*>(image.constBits()), CAIRO_FORMAT_ARGB32,
                                                image.width(), image.height(), int(image.bytesPerLine()));
        // One picture on every page (a logo in the page header) goes into a
        // PDF once: Cairo shares an image whose surfaces carry the same id.
        const QByteArray id = QByteArray::number(i.image.cacheKey());
        char* idCopy = qstrdup(id.constData());
        cairo_surface_set_mime_data(
            source, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(idCopy),
            static_cast<unsigned long>(id.size()), [](void* p) { delete[] static_cast<char*>(p); }, idCopy);
        const PicturePlacement placement = picturePlacement(i, image.size());
        cairo_save(cr);
        cairo_translate(cr, placement.origin.x(), placement.origin.y());
        cairo_scale(cr, placement.scaleX, placement.scaleY);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(source);
    }

    // Bars are filled as one path, so a PDF holds them as vector rectangles.
    // On a raster surface modules are snapped to whole pixels (never wider
    // than the box allows), so a JPEG shows every bar with sharp edges and
    // equal modules stay equal, which a scanner needs.
    void operator()(const BarcodeItem& b) const
    {
        strokes.flush();
        if (b.columns <= 0 || b.rows <= 0)
            return;
        QSizeF module = barcodeModule(b);
        const bool raster = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
        if (raster) {
            double dx = module.width(), dy = 0;
            cairo_user_to_device_distance(cr, &dx, &dy);
            const double pixels = std::max(1.0, std::floor(dx));
            module.rwidth() *= pixels / dx;
            if (b.twoDimensional)
                module.rheight() = module.width();
        }
        QPointF origin = barcodeOrigin(b, module);
        if (raster) {
            double x = origin.x(), y = origin.y();
            cairo_user_to_device(cr, &x, &y);
            x = std::round(x), y = std::round(y);
            cairo_device_to_user(cr, &x, &y);
            origin = QPointF(x, y);
        }
        setColor(cr, b.color);
        cairo_new_path(cr);
        for (const QRectF& bar : b.bars) {
            const QRectF r = barOnPage(bar, origin, module);
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        }
        cairo_fill(cr);
    }

    void operator()(const CheckBoxItem& c) const
    {
        strokes.flush();
        const QRectF& r = c.box;
        const CheckBoxShape shape = checkBoxShape(c);
        setColor(cr, c.color);
        cairo_set_line_width(cr, shape.frameWidth);
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_stroke(cr);
        if (!c.checked)
            return;
        cairo_set_line_width(cr, shape.tickWidth);
        cairo_move_to(cr, shape.tick[0].x(), shape.tick[0].y());
        for (size_t k = 1; k < shape.tick.size(); ++k)
            cairo_line_to(cr, shape.tick[k].x(), shape.tick[k].y());
        cairo_stroke(cr);
    }
};

} // namespace

void paintPage(cairo_t* cr, const Page& page)
{
    StrokeBatch strokes(
        [cr](const StrokeStyle& style, const std::vector<QLineF>& segments) { strokeSegments(cr, style, segments); });
    const ItemPainter painter{cr, strokes};
    for (const PageItem& item : page.items) {
        cairo_save(cr);
        std::visit(painter, item);
        cairo_restore(cr);
    }
    strokes.flush();
}

} // namespace jrx::report
