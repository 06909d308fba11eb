#include "engine/pdf/pdf_text.h"

#include "engine/pdf/pdf_canvas.h"
#include "engine/pdf/pdf_file.h"
#include "engine/pdf/pdf_fonts.h"
#include "engine/text/text_layout.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <optional>
#include <pango/pango.h>
#include <pango/pangofc-font.h>
#include <string>

namespace jrx::report {

struct PdfText::Private {
    PdfFonts& fonts;
    PangoRenderer* renderer = nullptr;
    // How a font is shown: its number in PdfFonts, its size, and what
    // fontconfig does to the face's glyphs: a slant or emboldening for a
    // style the face lacks, a scale for a face that stands in for another
    // (Angsana New is Kinnari at two thirds).
    struct FontUse {
        int font = 0;
        double size = 0;
        double xx = 1, xy = 0, yx = 0, yy = 1; // x' = xx x + xy y, y' = yx x + yy y
        bool emboldened = false;
        bool operator==(const FontUse&) const = default;
        bool sameShape(const FontUse& o) const { return xx == o.xx && xy == o.xy && yx == o.yx && yy == o.yy; }
        // Page units a thousandth of the font's em moves the pen.
        double unit() const { return size * xx / 1000; }
    };
    QHash<PangoFont*, FontUse> fontUses; // the fonts are held
    // The font of the last run: most runs of a page are in the same.
    PangoFont* lastFont = nullptr;
    FontUse lastUse;
    // The laid-out texts, once the first is drawn.
    TextLayouts* layouts = nullptr;
    // Set while one item is drawn.
    PdfCanvas* canvas = nullptr;
    QColor color;
    std::optional<QRectF> clip; // where the item is cut
    // The text state written so far.
    FontUse font;
    int textObject = -1; // the canvas's text object the line position belongs to
    FontUse lineShape; // the font whose shape the text object's matrix holds
    double lineX = 0, lineY = 0, penX = 0;
    // A glyph as placed, with its width as the PDF states it.
    struct Placed {
        unsigned glyph;
        int width;
        double x, y;
        bool atPen; // not moved off the pen by the shaper
    };
    // One cluster of the run being written: its glyphs, their widths, and
    // the glyphs as placed.
    std::vector<unsigned> cluster;
    std::vector<int> widths;
    std::vector<Placed> places;
    // The run's text as characters, and by each byte of its UTF-8 the
    // character it belongs to (one past the last for the end).
    std::u32string chars;
    std::vector<int> charOfByte;
    // The glyphs of a run marked with its text as a whole.
    std::vector<Placed> marked;
    // Glyphs and pen moves not yet written, as the inside of an array: a
    // few hundred bytes for a line of text.
    PdfBytes shown{1024};
    bool stringOpen = false;
    bool adjusted = false;

    explicit Private(PdfFonts& f);
    ~Private();

    FontUse fontOf(PangoFont* pangoFont);
    void setFont(const FontUse& use, const QColor& color);
    void setColor(const QColor& c);
    void flushShown();
    // Marks what is shown until endActualText() as standing for `text`.
    void beginActualText(std::u32string_view text);
    void endActualText();
    void showGlyph(const Placed& glyph);
    // A glyph run in the font and colour Pango gives it, its text marked
    // where its glyphs cannot tell it.
    void showRun(const char* text, PangoGlyphItem* run, int x, int y);

    // The run's clusters (the glyphs that share a start in the text) in the
    // order shown, `chars` holding its text: each is placed and measured
    // into `cluster` and `places`, and handed to `take` with the text it
    // stands for and whether its glyphs spell that text (PdfFonts::use).
    template <typename Take>
    void forEachCluster(const PangoGlyphItem* run, int x, int y, Take take);
    // Places the cluster that starts at glyph `i`, the pen at `pen`, which
    // moves past it; returns the glyph after it. Empty glyphs, and those
    // the face lacks, are not placed.
    int placeCluster(const PangoGlyphString* glyphs, int i, double& pen, int y);
    // The text of the cluster that starts at byte `start`, `next` being the
    // glyph after it: up to the next cluster's start.
    std::u32string_view clusterText(const PangoGlyphItem* run, int start, int next) const;
    // Gives the cluster's glyphs their widths; whether they spell `text`.
    bool measureCluster(std::u32string_view text);

    // A run whose glyphs stay on their pen positions: each cluster whose
    // glyphs do not spell its text is marked with that text.
    void showRunMarkedByCluster(const PangoGlyphItem* run, int x, int y);
    // Some faces have Pango move marks off their pen position (a tone mark
    // over a tall vowel, or back over a tall letter). A reader takes such a
    // glyph for the start of another word or line and tears the word apart
    // there, so such a run is marked with its whole text.
    void showRunMarkedWhole(const PangoGlyphItem* run, int x, int y);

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

// Pango hands valid UTF-8. `charOfByte` gets, for each byte, the index of
// the character it belongs to, and for the end the number of characters.
void decodeUtf8(const char* text, int length, std::u32string& out, std::vector<int>& charOfByte)
{
    out.clear();
    charOfByte.resize(size_t(length) + 1);
    const auto* const begin = reinterpret_cast<const unsigned char*>(text);
    const auto* p = begin;
    const auto* end = p + length;
    while (p < end) {
        const int index = int(out.size());
        charOfByte[size_t(p - begin)] = index;
        char32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        for (; more > 0 && p < end; --more) {
            charOfByte[size_t(p - begin)] = index;
            c = c << 6 | (*p++ & 0x3F);
        }
        out.push_back(c);
    }
    charOfByte[size_t(length)] = int(out.size());
}

// Where the run leaves ink on the page.
QRectF inkOf(PangoGlyphItem* run, int x, int y)
{
    PangoRectangle ink;
    pango_glyph_string_extents(run->glyphs, run->item->analysis.font, &ink, nullptr);
    return QRectF(double(x + ink.x) / PANGO_SCALE, double(y + ink.y) / PANGO_SCALE, double(ink.width) / PANGO_SCALE,
                  double(ink.height) / PANGO_SCALE);
}

// Whether the shaper moved a glyph of the run off its pen position.
bool movesGlyphsOffPen(const PangoGlyphString* glyphs)
{
    for (int i = 0; i < glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& g = glyphs->glyphs[i];
        if (g.glyph != PANGO_GLYPH_EMPTY && (g.geometry.x_offset != 0 || g.geometry.y_offset != 0))
            return true;
    }
    return false;
}

// The glyph's two bytes inside a string, at `to` (room for four).
char* writeLiteral(char* to, unsigned glyph)
{
    for (const char byte : {char(glyph >> 8), char(glyph & 0xff)}) {
        if (byte == '(' || byte == ')' || byte == '\\' || byte == '\r')
            *to++ = '\\';
        *to++ = byte == '\r' ? 'r' : byte;
    }
    return to;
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
    for (auto it = fontUses.keyBegin(); it != fontUses.keyEnd(); ++it)
        g_object_unref(*it);
}

PdfText::Private::FontUse PdfText::Private::fontOf(PangoFont* pangoFont)
{
    if (pangoFont == lastFont)
        return lastUse;
    lastFont = pangoFont;
    const auto found = fontUses.constFind(pangoFont);
    if (found != fontUses.constEnd())
        return lastUse = *found;
    FontUse use;
    hb_face_t* face = hb_font_get_face(pango_font_get_hb_font(pangoFont));
    // Where the face was read from: the same face of two font maps is one font.
    QByteArray source = QByteArray::number(quintptr(face));
    if (PANGO_IS_FC_FONT(pangoFont)) {
        FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(pangoFont));
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch) {
            FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
            source = QByteArray(reinterpret_cast<const char*>(file)) + '#' + QByteArray::number(index);
        }
    }
    use.font = fonts.fontOf(face, source);
    PangoFontDescription* description = pango_font_describe_with_absolute_size(pangoFont);
    use.size = double(pango_font_description_get_size(description)) / PANGO_SCALE;
    pango_font_description_free(description);
    if (PANGO_IS_FC_FONT(pangoFont)) {
        FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(pangoFont));
        FcMatrix* matrix = nullptr;
        if (FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch) {
            use.xx = matrix->xx;
            use.xy = matrix->xy;
            use.yx = matrix->yx;
            use.yy = matrix->yy;
        }
        FcBool embolden = FcFalse;
        use.emboldened = FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
    }
    // Held so that no other font takes its address while the PDF is written.
    fontUses.insert(PANGO_FONT(g_object_ref(pangoFont)), use);
    return lastUse = use;
}

void PdfText::Private::setFont(const FontUse& use, const QColor& color)
{
    PdfBytes& ops = canvas->text();
    if (use.font != font.font || use.size != font.size) {
        ops += "/F";
        ops.appendNumber(use.font);
        ops += ' ';
        ops.appendNumber(use.size);
        ops += " Tf\n";
    }
    // Emboldened as the raster painter does it: the outline grows by a
    // 24th of the size.
    if (use.emboldened) {
        canvas->setStroke(color);
        canvas->setLineWidth(use.size * use.yy / 24);
    }
    if (use.emboldened != font.emboldened)
        ops += use.emboldened ? "2 Tr\n" : "0 Tr\n";
    font = use;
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
    PdfBytes& ops = canvas->text();
    if (adjusted) {
        ops += '[';
        ops.append(shown);
        ops += "]TJ\n";
    } else {
        ops.append(shown);
        ops += "Tj\n";
    }
    shown.clear();
    stringOpen = adjusted = false;
}

void PdfText::Private::beginActualText(std::u32string_view text)
{
    PdfBytes& ops = canvas->text();
    ops += "/Span << /ActualText ";
    appendTextString(ops, text);
    ops += " >> BDC\n";
}

void PdfText::Private::endActualText()
{
    flushShown();
    canvas->text() += "EMC\n";
}

void PdfText::Private::showGlyph(const Placed& glyph)
{
    const double x = glyph.x, y = glyph.y;
    PdfBytes& ops = canvas->text(); // a text object opened here starts without a position
    // A text object opened here, or a font shaped otherwise than its
    // matrix, needs a matrix of its own (a turned one, one per glyph); other
    // lines move from the last.
    const bool fresh = textObject != canvas->textObjects() || !font.sameShape(lineShape) || font.yx != 0;
    if (fresh || std::abs(y - lineY) > 1e-4) {
        flushShown();
        if (fresh) {
            // The page's y axis points down, the glyphs' up.
            for (const double v : {font.xx, -font.yx, font.xy, -font.yy, x, y}) {
                ops.appendNumber(v);
                ops += ' ';
            }
            ops += "Tm\n";
            textObject = canvas->textObjects();
            lineShape = font;
        } else {
            // A move in the matrix's units: a slanted y axis moves right as it goes down.
            const double ty = (lineY - y) / font.yy;
            ops.appendNumber((x - lineX - ty * font.xy) / font.xx);
            ops += ' ';
            ops.appendNumber(ty);
            ops += " Td\n";
        }
        lineX = x;
        lineY = y;
        penX = x;
    } else {
        const double move = (x - penX) / font.unit();
        if (std::abs(move) >= kTolerance) {
            // A reader moves the pen back by the number, in thousandths of the em.
            const double written = std::round(-move);
            if (stringOpen)
                shown += ')';
            stringOpen = false;
            if (!shown.isEmpty() && shown.back() != ')')
                shown += ' ';
            shown.appendNumber(written);
            adjusted = true;
            penX -= written * font.unit();
        }
    }
    char* to = shown.room(5);
    if (!stringOpen)
        *to++ = '(';
    stringOpen = true;
    shown.wrote(writeLiteral(to, glyph.glyph));
    penX += glyph.width * font.unit();
}

void PdfText::Private::showRun(const char* text, PangoGlyphItem* run, int x, int y)
{
    // A run wholly outside the cut is left out, so that a reader finds only
    // the text the page shows.
    if (clip && !inkOf(run, x, y).intersects(*clip))
        return;
    const FontUse use = fontOf(run->item->analysis.font);
    const QColor runColor = colorOf(PANGO_RENDER_PART_FOREGROUND);
    flushShown();
    setColor(runColor);
    if (!(use == font) || use.emboldened)
        setFont(use, runColor);
    decodeUtf8(text + run->item->offset, run->item->length, chars, charOfByte);
    if (movesGlyphsOffPen(run->glyphs))
        showRunMarkedWhole(run, x, y);
    else
        showRunMarkedByCluster(run, x, y);
}

template <typename Take>
void PdfText::Private::forEachCluster(const PangoGlyphItem* run, int x, int y, Take take)
{
    const PangoGlyphString* glyphs = run->glyphs;
    double pen = x;
    for (int i = 0; i < glyphs->num_glyphs;) {
        const int start = glyphs->log_clusters[i];
        i = placeCluster(glyphs, i, pen, y);
        if (cluster.empty())
            continue;
        const std::u32string_view text = clusterText(run, start, i);
        take(text, measureCluster(text));
    }
}

int PdfText::Private::placeCluster(const PangoGlyphString* glyphs, int i, double& pen, int y)
{
    cluster.clear();
    places.clear();
    const int start = glyphs->log_clusters[i];
    for (; i < glyphs->num_glyphs && glyphs->log_clusters[i] == start; ++i) {
        const PangoGlyphInfo& g = glyphs->glyphs[i];
        if (g.glyph != PANGO_GLYPH_EMPTY && !(g.glyph & PANGO_GLYPH_UNKNOWN_FLAG)) {
            cluster.push_back(g.glyph);
            places.push_back({g.glyph, 0, (pen + g.geometry.x_offset) / PANGO_SCALE,
                              double(y + g.geometry.y_offset) / PANGO_SCALE,
                              g.geometry.x_offset == 0 && g.geometry.y_offset == 0});
        }
        pen += g.geometry.width;
    }
    return i;
}

std::u32string_view PdfText::Private::clusterText(const PangoGlyphItem* run, int start, int next) const
{
    const PangoGlyphString* glyphs = run->glyphs;
    // Left to right, the next cluster starts where this one's text ends;
    // right to left, the text ends at the nearest later start of any.
    int end = run->item->length;
    if (run->item->analysis.level % 2 == 0) {
        if (next < glyphs->num_glyphs)
            end = glyphs->log_clusters[next];
    } else {
        for (int k = 0; k < glyphs->num_glyphs; ++k)
            if (glyphs->log_clusters[k] > start && glyphs->log_clusters[k] < end)
                end = glyphs->log_clusters[k];
    }
    const int first = charOfByte[size_t(start)];
    return {chars.data() + first, size_t(std::max(0, charOfByte[size_t(end)] - first))};
}

bool PdfText::Private::measureCluster(std::u32string_view text)
{
    widths.resize(cluster.size());
    const bool spelled = fonts.use(font.font, cluster.data(), int(cluster.size()), text, widths.data());
    for (size_t k = 0; k < places.size(); ++k)
        places[k].width = widths[k];
    return spelled;
}

void PdfText::Private::showRunMarkedByCluster(const PangoGlyphItem* run, int x, int y)
{
    forEachCluster(run, x, y, [this](std::u32string_view text, bool spelled) {
        if (!spelled) {
            flushShown();
            beginActualText(text);
        }
        for (const Placed& p : places)
            showGlyph(p);
        if (!spelled)
            endActualText();
    });
}

void PdfText::Private::showRunMarkedWhole(const PangoGlyphItem* run, int x, int y)
{
    beginActualText(chars);
    marked.clear();
    forEachCluster(run, x, y,
                   [this](std::u32string_view, bool) { marked.insert(marked.end(), places.begin(), places.end()); });
    // A reader spreads the text from the first glyph shown to the last:
    // glyphs at their pen positions come first and last, those moved off
    // it in between.
    const auto last = std::find_if(marked.rbegin(), marked.rend(), [](const Placed& g) { return g.atPen; });
    const auto lastAtPen = last == marked.rend() ? marked.end() : std::prev(last.base());
    for (const bool first : {true, false})
        for (auto it = marked.begin(); it != marked.end(); ++it)
            if (it->atPen == first && it != lastAtPen)
                showGlyph(*it);
    if (lastAtPen != marked.end())
        showGlyph(*lastAtPen);
    endActualText();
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
    if (!d->layouts)
        d->layouts = &TextLayouts::shared();
    TextLayouts& layouts = *d->layouts;
    // Cut only what would show outside the box: a clip costs a reader as
    // much as the text, and most texts keep their letters inside.
    const bool cut = !layouts.fits(item);
    const Private::FontUse font = d->font;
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
    }
    d->canvas = nullptr;
}

void PdfText::newPage()
{
    d->font = {};
    d->textObject = -1;
}

} // namespace jrx::report
