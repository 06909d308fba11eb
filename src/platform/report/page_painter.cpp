#include "platform/report/page_painter.h"

#include "platform/report/text_layout.h"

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

// Lines and frame sides of one width, colour and cap gathered into one path
// and stroked once: a table of framed cells has thousands of sides. Gathered
// strokes are drawn before anything that paints an area (a fill, an image),
// so what covered a line still covers it; text never covers lines.
class StrokeBatch {
public:
    explicit StrokeBatch(cairo_t* cr) : m_cr(cr) { }

    void add(const QColor& color, double width, cairo_line_cap_t cap, QPointF a, QPointF b)
    {
        if (!m_segments.empty() && (color != m_color || width != m_width || cap != m_cap))
            flush();
        m_color = color;
        m_width = width;
        m_cap = cap;
        m_segments.push_back({a, b});
    }

    void flush()
    {
        if (m_segments.empty())
            return;
        cairo_save(m_cr);
        setColor(m_cr, m_color);
        cairo_set_line_width(m_cr, m_width);
        cairo_set_line_cap(m_cr, m_cap);
        cairo_new_path(m_cr);
        for (const QLineF& segment : m_segments) {
            cairo_move_to(m_cr, segment.x1(), segment.y1());
            cairo_line_to(m_cr, segment.x2(), segment.y2());
        }
        cairo_stroke(m_cr);
        cairo_restore(m_cr);
        m_segments.clear();
    }

private:
    cairo_t* m_cr;
    QColor m_color;
    double m_width = 0;
    cairo_line_cap_t m_cap = CAIRO_LINE_CAP_BUTT;
    std::vector<QLineF> m_segments;
};

struct ItemPainter {
    cairo_t* cr;
    StrokeBatch& strokes;

    // Text leaves the batch waiting, so lines gathered before it may be painted after it.
    void operator()(const TextItem& t) const { TextLayouts::shared().draw(cr, t); }

    void operator()(const LineItem& l) const
    {
        if (l.width > 0)
            strokes.add(l.color, l.width, CAIRO_LINE_CAP_BUTT, l.line.p1(), l.line.p2());
    }

    void operator()(const BoxItem& b) const
    {
        if (b.fill.isValid()) {
            strokes.flush();
            setColor(cr, b.fill);
            cairo_rectangle(cr, b.box.x(), b.box.y(), b.box.width(), b.box.height());
            cairo_fill(cr);
        }
        if (b.lineWidth <= 0)
            return;
        const QRectF& r = b.box;
        const auto side = [&](bool drawn, QPointF from, QPointF to) {
            if (drawn)
                strokes.add(b.lineColor, b.lineWidth, CAIRO_LINE_CAP_SQUARE, from, to);
        };
        side(b.top, r.topLeft(), r.topRight());
        side(b.bottom, r.bottomLeft(), r.bottomRight());
        side(b.left, r.topLeft(), r.bottomLeft());
        side(b.right, r.topRight(), r.bottomRight());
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

    // Bars are filled as one path, so a PDF holds them as vector rectangles.
    // On a raster surface modules are snapped to whole pixels (never wider
    // than the box allows), so a JPEG shows every bar with sharp edges and
    // equal modules stay equal, which a scanner needs.
    void operator()(const BarcodeItem& b) const
    {
        strokes.flush();
        if (b.columns <= 0 || b.rows <= 0)
            return;
        double moduleWidth = b.box.width() / b.columns;
        double moduleHeight = b.box.height() / b.rows;
        if (b.twoDimensional)
            moduleWidth = moduleHeight = std::min(moduleWidth, moduleHeight);
        const bool raster = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
        if (raster) {
            double dx = moduleWidth, dy = 0;
            cairo_user_to_device_distance(cr, &dx, &dy);
            const double pixels = std::max(1.0, std::floor(dx));
            moduleWidth *= pixels / dx;
            if (b.twoDimensional)
                moduleHeight = moduleWidth;
        }
        double x = b.box.x() + (b.box.width() - moduleWidth * b.columns) / 2;
        double y = b.box.y() + (b.box.height() - moduleHeight * b.rows) / 2;
        if (raster) {
            cairo_user_to_device(cr, &x, &y);
            x = std::round(x), y = std::round(y);
            cairo_device_to_user(cr, &x, &y);
        }
        setColor(cr, b.color);
        cairo_new_path(cr);
        for (const QRectF& bar : b.bars)
            cairo_rectangle(cr, x + bar.x() * moduleWidth, y + bar.y() * moduleHeight, bar.width() * moduleWidth,
                            bar.height() * moduleHeight);
        cairo_fill(cr);
    }

    void operator()(const CheckBoxItem& c) const
    {
        strokes.flush();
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
    StrokeBatch strokes(cr);
    const ItemPainter painter{cr, strokes};
    for (const PageItem& item : page.items) {
        cairo_save(cr);
        std::visit(painter, item);
        cairo_restore(cr);
    }
    strokes.flush();
}

} // namespace jrx::report
