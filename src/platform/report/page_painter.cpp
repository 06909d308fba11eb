#include "platform/report/page_painter.h"

#include "platform/report/text_layout.h"

#include <cairo.h>

namespace jrx::report {
namespace {

void setColor(cairo_t* cr, const QColor& c) { cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF()); }

void addSegment(cairo_t* cr, QPointF a, QPointF b)
{
    cairo_move_to(cr, a.x(), a.y());
    cairo_line_to(cr, b.x(), b.y());
}

struct ItemPainter {
    cairo_t* cr;

    void operator()(const TextItem& t) const { TextLayouts::shared().draw(cr, t); }

    void operator()(const LineItem& l) const
    {
        if (l.width <= 0)
            return;
        setColor(cr, l.color);
        cairo_set_line_width(cr, l.width);
        addSegment(cr, l.line.p1(), l.line.p2());
        cairo_stroke(cr);
    }

    void operator()(const BoxItem& b) const
    {
        if (b.fill.isValid()) {
            setColor(cr, b.fill);
            cairo_rectangle(cr, b.box.x(), b.box.y(), b.box.width(), b.box.height());
            cairo_fill(cr);
        }
        if (b.lineWidth <= 0)
            return;
        setColor(cr, b.lineColor);
        cairo_set_line_width(cr, b.lineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        const QRectF& r = b.box;
        // All sides in one stroke: each drawing operation costs the PDF
        // surface a pass over the page, and a grid of boxes has thousands.
        if (b.top) addSegment(cr, r.topLeft(), r.topRight());
        if (b.bottom) addSegment(cr, r.bottomLeft(), r.bottomRight());
        if (b.left) addSegment(cr, r.topLeft(), r.bottomLeft());
        if (b.right) addSegment(cr, r.topRight(), r.bottomRight());
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    }

    void operator()(const ImageItem& i) const
    {
        QImage image = i.image;
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        cairo_surface_t* source = cairo_image_surface_create_for_data(
            const_cast<uchar*>(image.constBits()), CAIRO_FORMAT_ARGB32, image.width(), image.height(), int(image.bytesPerLine()));
        double sx = i.box.width() / image.width(), sy = i.box.height() / image.height();
        double x = i.box.x(), y = i.box.y();
        if (i.keepAspect) {
            const double s = std::min(sx, sy);
            x += (i.box.width() - image.width() * s) / 2;
            y += (i.box.height() - image.height() * s) / 2;
            sx = sy = s;
        }
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, sx, sy);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(source);
    }

    void operator()(const CheckBoxItem& c) const
    {
        const QRectF& r = c.box;
        setColor(cr, c.color);
        cairo_set_line_width(cr, std::max(c.lineWidth, 0.1));
        cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_stroke(cr);
        if (!c.checked)
            return;
        // A tick from the left middle down to the bottom third and up to the top right.
        cairo_set_line_width(cr, std::max(c.lineWidth * 2, r.width() / 8));
        cairo_move_to(cr, r.x() + r.width() * 0.2, r.y() + r.height() * 0.55);
        cairo_line_to(cr, r.x() + r.width() * 0.42, r.y() + r.height() * 0.78);
        cairo_line_to(cr, r.x() + r.width() * 0.82, r.y() + r.height() * 0.25);
        cairo_stroke(cr);
    }
};

} // namespace

void paintPage(cairo_t* cr, const Page& page)
{
    const ItemPainter painter{cr};
    for (const PageItem& item : page.items) {
        cairo_save(cr);
        std::visit(painter, item);
        cairo_restore(cr);
    }
}

} // namespace jrx::report
