#include "platform/report/pdf_text.h"

#include "platform/report/pdf_canvas.h"
#include "platform/report/pdf_file.h"
#include "platform/report/pdf_fonts.h"
#include "platform/report/text_layout.h"

#include <QHash>
#include <cmath>
#include <optional>
#include <pango/pango.h>

namespace jrx::report {

struct PdfText::Private {
    PdfFonts& fonts;
    PangoRenderer* renderer = nullptr;
    QHash<PangoFont*, std::pair<int, double>> fontSizes; // font number and size; the fonts are held
    // Set while one item is drawn.
    PdfCanvas* canvas = nullptr;
    QColor color;
    std::optional<QRectF> clip; // where the item is cut
    // The text state written so far.
    int font = 0;
    double size = 0;
    int textObject = -1; // the canvas's text object the line position belongs to
    double lineX = 0, lineY = 0, penX = 0;
    // Glyphs and pen moves not yet written, as the inside of an array.
    QByteArray shown;
    bool stringOpen = false;
    bool adjusted = false;

    explicit Private(PdfFonts& f);
    ~Private();

    std::pair<int, double> fontOf(PangoFont* pangoFont);
    void setColor(const QColor& c);
    void flushShown();
    void showGlyph(unsigned glyph, double x, double y);
    void showRun(const char* text, PangoGlyphItem* run, int x, int y);
    void fillRectangle(PangoRenderPart part, const QRectF& r);
    QColor colorOf(PangoRenderPart part);
};

namespace {

// The renderer Pango draws a layout with: it hands glyph runs, underlines
// and strike-throughs to the writer's state.
struct PdfTextRenderer {
    PangoRenderer parent;
    PdfText::Private* writer;
};

struct PdfTextRendererClass {
    PangoRendererClass parent;
};

G_DEFINE_TYPE(PdfTextRenderer, pdf_text_renderer, PANGO_TYPE_RENDERER)

PdfText::Private& writerOf(PangoRenderer* renderer)
{
    return *reinterpret_cast<PdfTextRenderer*>(renderer)->writer;
}

void drawGlyphItem(PangoRenderer* renderer, const char* text, PangoGlyphItem* item, int x, int y)
{
    writerOf(renderer).showRun(text, item, x, y);
}

void drawRectangle(PangoRenderer* renderer, PangoRenderPart part, int x, int y, int width, int height)
{
    writerOf(renderer).fillRectangle(part,
                                     QRectF(double(x) / PANGO_SCALE, double(y) / PANGO_SCALE,
                                            double(width) / PANGO_SCALE, double(height) / PANGO_SCALE));
}

// Squiggly underlines come as trapezoids.
void drawTrapezoid(PangoRenderer* renderer, PangoRenderPart part, double y1, double x11, double x21, double y2,
                   double x12, double x22)
{
    auto& w = writerOf(renderer);
    w.flushShown();
    w.canvas->setFill(w.colorOf(part));
    w.canvas->moveTo({x11, y1});
    w.canvas->lineTo({x21, y1});
    w.canvas->lineTo({x22, y2});
    w.canvas->lineTo({x12, y2});
    w.canvas->ops() += "h f\n";
}

void pdf_text_renderer_init(PdfTextRenderer* self)
{
    self->writer = nullptr;
}

void pdf_text_renderer_class_init(PdfTextRendererClass* klass)
{
    PangoRendererClass* renderer = PANGO_RENDERER_CLASS(klass);
    renderer->draw_glyph_item = drawGlyphItem;
    renderer->draw_rectangle = drawRectangle;
    renderer->draw_trapezoid = drawTrapezoid;
}

// Pen moves smaller than this, in thousandths of an em, stay unwritten: the
// widths a PDF states are whole thousandths.
constexpr double kTolerance = 1.0;

void appendLiteral(QByteArray& out, unsigned glyph)
{
    for (const char byte : {char(glyph >> 8), char(glyph & 0xff)}) {
        if (byte == '(' || byte == ')' || byte == '\\')
            out += '\\';
        if (byte == '\r')
            out += "\\r";
        else
            out += byte;
    }
}

} // namespace

PdfText::Private::Private(PdfFonts& f) : fonts(f)
{
    renderer = PANGO_RENDERER(g_object_new(pdf_text_renderer_get_type(), nullptr));
    reinterpret_cast<PdfTextRenderer*>(renderer)->writer = this;
}

PdfText::Private::~Private()
{
    g_object_unref(renderer);
    for (auto it = fontSizes.keyBegin(); it != fontSizes.keyEnd(); ++it)
        g_object_unref(*it);
}

std::pair<int, double> PdfText::Private::fontOf(PangoFont* pangoFont)
{
    const auto found = fontSizes.constFind(pangoFont);
    if (found != fontSizes.constEnd())
        return *found;
    PangoFontDescription* description = pango_font_describe_with_absolute_size(pangoFont);
    const double points = double(pango_font_description_get_size(description)) / PANGO_SCALE;
    pango_font_description_free(description);
    const std::pair<int, double> use{fonts.fontOf(hb_font_get_face(pango_font_get_hb_font(pangoFont))), points};
    // Held so that no other font takes its address while the PDF is written.
    fontSizes.insert(PANGO_FONT(g_object_ref(pangoFont)), use);
    return use;
}

QColor PdfText::Private::colorOf(PangoRenderPart part)
{
    const PangoColor* c = pango_renderer_get_color(renderer, part);
    if (!c && part != PANGO_RENDER_PART_FOREGROUND)
        c = pango_renderer_get_color(renderer, PANGO_RENDER_PART_FOREGROUND);
    QColor out = c ? QColor::fromRgba64(c->red, c->green, c->blue) : color;
    if (const guint16 alpha = pango_renderer_get_alpha(renderer, part))
        out.setAlpha(alpha >> 8);
    return out;
}

void PdfText::Private::setColor(const QColor& c)
{
    flushShown();
    canvas->setFill(c);
}

void PdfText::Private::flushShown()
{
    if (shown.isEmpty())
        return;
    if (stringOpen)
        shown += ')';
    QByteArray& ops = canvas->text();
    if (adjusted)
        ops += '[' + shown + "]TJ\n";
    else
        ops += shown + "Tj\n";
    shown.clear();
    stringOpen = adjusted = false;
}

void PdfText::Private::showGlyph(unsigned glyph, double x, double y)
{
    QByteArray& ops = canvas->text(); // a text object opened here starts without a position
    if (textObject != canvas->textObjects() || std::abs(y - lineY) > 1e-4) {
        flushShown();
        if (textObject != canvas->textObjects()) {
            ops += "1 0 0 -1 ";
            appendNumber(ops, x);
            ops += ' ';
            appendNumber(ops, y);
            ops += " Tm\n";
            textObject = canvas->textObjects();
        } else {
            appendNumber(ops, x - lineX);
            ops += ' ';
            appendNumber(ops, lineY - y);
            ops += " Td\n";
        }
        lineX = x;
        lineY = y;
        penX = x;
    } else {
        const double move = (x - penX) * 1000 / size;
        if (std::abs(move) >= kTolerance) {
            // A reader moves the pen back by the number, in thousandths of the size.
            const double written = std::round(-move);
            if (stringOpen)
                shown += ')';
            stringOpen = false;
            if (!shown.isEmpty() && !shown.endsWith(')'))
                shown += ' ';
            appendNumber(shown, written);
            adjusted = true;
            penX -= written * size / 1000;
        }
    }
    if (!stringOpen)
        shown += '(';
    stringOpen = true;
    appendLiteral(shown, glyph);
    penX += fonts.width(font, glyph) * size / 1000;
}

void PdfText::Private::showRun(const char* text, PangoGlyphItem* run, int x, int y)
{
    if (clip) {
        // A run wholly outside the cut is left out, so that a reader finds
        // only the text the page shows.
        PangoRectangle ink;
        pango_glyph_string_extents(run->glyphs, run->item->analysis.font, &ink, nullptr);
        const QRectF inked(double(x + ink.x) / PANGO_SCALE, double(y + ink.y) / PANGO_SCALE,
                           double(ink.width) / PANGO_SCALE, double(ink.height) / PANGO_SCALE);
        if (!inked.intersects(*clip))
            return;
    }
    const auto [runFont, runSize] = fontOf(run->item->analysis.font);
    const QColor runColor = colorOf(PANGO_RENDER_PART_FOREGROUND);
    if (runFont != font || runSize != size) {
        flushShown();
        font = runFont;
        size = runSize;
        QByteArray& ops = canvas->text();
        ops += "/F" + QByteArray::number(font) + ' ';
        appendNumber(ops, size);
        ops += " Tf\n";
    }
    setColor(runColor);

    const PangoGlyphString* glyphs = run->glyphs;
    const int itemStart = run->item->offset;
    const int itemEnd = itemStart + run->item->length;
    double pen = x;
    std::vector<unsigned> cluster;
    for (int i = 0; i < glyphs->num_glyphs;) {
        // One cluster: the glyphs that share a start in the text, and the
        // text up to the nearest later cluster start.
        const int start = glyphs->log_clusters[i];
        int end = itemEnd - itemStart;
        for (int k = 0; k < glyphs->num_glyphs; ++k)
            if (glyphs->log_clusters[k] > start && glyphs->log_clusters[k] < end)
                end = glyphs->log_clusters[k];
        int j = i;
        cluster.clear();
        std::vector<std::pair<double, double>> places;
        for (; j < glyphs->num_glyphs && glyphs->log_clusters[j] == start; ++j) {
            const PangoGlyphInfo& g = glyphs->glyphs[j];
            if (g.glyph != PANGO_GLYPH_EMPTY && !(g.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
                cluster.push_back(g.glyph);
                places.emplace_back((pen + g.geometry.x_offset) / PANGO_SCALE,
                                    double(y + g.geometry.y_offset) / PANGO_SCALE);
            }
            pen += g.geometry.width;
        }
        i = j;
        if (cluster.empty())
            continue;
        const QString clusterText = QString::fromUtf8(text + itemStart + start, end - start);
        const bool spelled = fonts.use(font, cluster.data(), int(cluster.size()), clusterText);
        if (!spelled) {
            flushShown();
            canvas->text() += "/Span << /ActualText " + pdfTextString(clusterText) + " >> BDC\n";
        }
        for (size_t k = 0; k < cluster.size(); ++k)
            showGlyph(cluster[k], places[k].first, places[k].second);
        if (!spelled) {
            flushShown();
            canvas->text() += "EMC\n";
        }
    }
}

void PdfText::Private::fillRectangle(PangoRenderPart part, const QRectF& r)
{
    flushShown();
    canvas->setFill(colorOf(part));
    canvas->rectangle(r);
    canvas->ops() += "f\n";
}

PdfText::PdfText(PdfFonts& fonts) : d(std::make_unique<Private>(fonts))
{
}

PdfText::~PdfText() = default;

void PdfText::draw(PdfCanvas& canvas, const TextItem& item)
{
    if (item.text.isEmpty())
        return;
    TextLayouts& layouts = TextLayouts::shared();
    // Cut only what would show outside the box: a clip costs a reader as
    // much as the text, and most texts keep their letters inside.
    const bool cut = !layouts.fits(item);
    const int font = d->font;
    const double size = d->size;
    if (cut) {
        d->clip = item.box.adjusted(-1, -1, 1, 1);
        canvas.clip(*d->clip);
    }
    d->canvas = &canvas;
    d->color = item.color;
    layouts.render(d->renderer, item);
    d->flushShown();
    if (cut) {
        d->clip.reset();
        canvas.restore();
        // The font chosen inside the cut ends with it.
        d->font = font;
        d->size = size;
    }
    d->canvas = nullptr;
}

void PdfText::newPage()
{
    d->font = 0;
    d->textObject = -1;
}

} // namespace jrx::report
