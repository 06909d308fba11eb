#include "platform/report/text_layout.h"

#include "platform/base/error.h"

#include <QHash>
#include <future>
#include <memory>
#include <mutex>
#include <pango/pangocairo.h>
#include <system_error>

namespace jrx::report {
namespace {

// The cache is cleared when it holds this many layouts: enough for every
// distinct text of a few pages, small enough to stay a few megabytes.
constexpr int kMaxCachedLayouts = 4000;

// Everything that changes how a text is shaped and broken (alignment only
// matters to Pango when it wraps; draw() places a single line itself).
struct LayoutKey {
    QString family;
    QString text;
    double size;
    double width; // -1 when the text does not wrap
    int flags;

    explicit LayoutKey(const TextItem& item)
        : family(item.font.family),
          text(item.text),
          size(item.font.size),
          width(item.wordWrap ? item.box.width() : -1.0),
          flags(int(item.font.bold) | int(item.font.italic) << 1 | int(item.font.underline) << 2 |
                int(item.markup) << 3 | int(item.wordWrap) << 4 | int(item.wordWrap ? item.hAlign : HAlign::Left) << 5)
    {
    }
    bool operator==(const LayoutKey&) const = default;
};

size_t qHash(const LayoutKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.text, k.size, k.width, k.flags);
}

// A Thai tone mark over an upper vowel is moved a fraction of a point off
// its pen position. Text readers (pdftotext, a viewer's search and copy) take
// such a glyph for the start of another line and tear the word apart there,
// so marks (the glyphs that do not advance) are placed on whole points, where
// they still sit visibly right; the letters keep their exact advances.
void placeMarksOnWholePoints(PangoLayout* layout)
{
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        if (PangoLayoutRun* run = pango_layout_iter_get_run(it)) {
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                PangoGlyphGeometry& g = run->glyphs->glyphs[i].geometry;
                if (g.width == 0) {
                    g.x_offset = PANGO_UNITS_ROUND(g.x_offset);
                    g.y_offset = PANGO_UNITS_ROUND(g.y_offset);
                }
            }
        }
    } while (pango_layout_iter_next_run(it));
    pango_layout_iter_free(it);
}

} // namespace

struct TextLayouts::Private {
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    QHash<LayoutKey, PangoLayout*> cache;

    ~Private()
    {
        clear();
        g_object_unref(context);
        g_object_unref(fontMap);
    }

    void clear()
    {
        for (PangoLayout* l : std::as_const(cache))
            g_object_unref(l);
        cache.clear();
    }

    PangoLayout* layout(const TextItem& item)
    {
        const LayoutKey key(item);
        if (PangoLayout* cached = cache.value(key))
            return cached;
        if (cache.size() >= kMaxCachedLayouts)
            clear();
        PangoLayout* l = pango_layout_new(context);
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, item.font.family.toUtf8().constData());
        pango_font_description_set_absolute_size(desc, item.font.size * PANGO_SCALE);
        pango_font_description_set_weight(desc, item.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(desc, item.font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(l, desc);
        pango_font_description_free(desc);
        if (item.wordWrap) {
            pango_layout_set_width(l, int(item.box.width() * PANGO_SCALE));
            pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_alignment(l,
                                       item.hAlign == HAlign::Center      ? PANGO_ALIGN_CENTER
                                           : item.hAlign == HAlign::Right ? PANGO_ALIGN_RIGHT
                                                                          : PANGO_ALIGN_LEFT);
            pango_layout_set_justify(l, item.hAlign == HAlign::Justify);
        }
        // Markup carries its own underline (the object's is written into it).
        const QByteArray utf8 = item.text.toUtf8();
        if (item.markup) {
            pango_layout_set_markup(l, utf8.constData(), int(utf8.size()));
        } else {
            pango_layout_set_text(l, utf8.constData(), int(utf8.size()));
            if (item.font.underline) {
                PangoAttrList* attrs = pango_attr_list_new();
                pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
                pango_layout_set_attributes(l, attrs);
                pango_attr_list_unref(attrs);
            }
        }
        placeMarksOnWholePoints(l);
        cache.insert(key, l);
        return l;
    }
};

namespace {

std::once_flag made;
// Handed from the thread that made it to the one thread that uses it.
std::shared_future<std::unique_ptr<TextLayouts>> instance;

} // namespace

void TextLayouts::prepareInBackground()
{
    std::call_once(made, [] {
        const auto makeWarm = [] {
            std::unique_ptr<TextLayouts> layouts(new TextLayouts);
            TextItem sample;
            sample.text = QStringLiteral("ตัวอย่าง Sample 0123");
            sample.wordWrap = false;
            for (const bool bold : {false, true}) {
                sample.font.bold = bold;
                layouts->height(sample);
            }
            return layouts;
        };
        try {
            instance = std::async(std::launch::async, makeWarm).share();
        } catch (const std::system_error&) {
            instance = std::async(std::launch::deferred, makeWarm).share(); // no thread to spare: made when first used
        }
    });
}

TextLayouts& TextLayouts::shared()
{
    std::call_once(made, [] {
        instance =
            std::async(std::launch::deferred, [] { return std::unique_ptr<TextLayouts>(new TextLayouts); }).share();
    });
    return *instance.get();
}

TextLayouts::TextLayouts() : d(new Private)
{
    // Points are the device unit everywhere: 72 dots per inch, and metrics
    // without hinting, so a line breaks at the same place on every surface.
    d->fontMap = pango_cairo_font_map_new();
    d->context = pango_font_map_create_context(d->fontMap);
    pango_cairo_context_set_resolution(d->context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(d->context, options);
    cairo_font_options_destroy(options);
    // A point is a whole device unit here, so rounded glyph positions would
    // space letters up to half a point off their advances (and a PDF would
    // carry a correction between every two glyphs).
    pango_context_set_round_glyph_positions(d->context, FALSE);
}

TextLayouts::~TextLayouts()
{
    delete d;
}

double TextLayouts::height(const TextItem& item)
{
    PangoRectangle logical;
    pango_layout_get_extents(d->layout(item), nullptr, &logical);
    return double(logical.height) / PANGO_SCALE;
}

void TextLayouts::draw(cairo_t* cr, const TextItem& item)
{
    PangoLayout* l = d->layout(item);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    const double w = double(logical.width) / PANGO_SCALE;
    const double h = double(logical.height) / PANGO_SCALE;
    double x = item.box.left();
    if (!item.wordWrap) {
        if (item.hAlign == HAlign::Center)
            x += (item.box.width() - w) / 2;
        else if (item.hAlign == HAlign::Right)
            x += item.box.width() - w;
    }
    double y = item.box.top();
    if (item.vAlign == VAlign::Center)
        y += (item.box.height() - h) / 2;
    else if (item.vAlign == VAlign::Bottom)
        y += item.box.height() - h;
    cairo_save(cr);
    // Text that overflows its box is cut at the box, with a little slack so
    // marks above and below Thai letters stay whole. Most texts fit, and
    // leaving out their clip keeps the PDF small.
    if (x < item.box.left() - 1 || y < item.box.top() - 1 || x + w > item.box.right() + 1 ||
        y + h > item.box.bottom() + 1) {
        cairo_rectangle(cr, item.box.left() - 1, item.box.top() - 1, item.box.width() + 2, item.box.height() + 2);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, item.color.redF(), item.color.greenF(), item.color.blueF(), item.color.alphaF());
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
}

void TextLayouts::checkMarkup(const QString& markup)
{
    const QByteArray utf8 = markup.toUtf8();
    GError* error = nullptr;
    if (!pango_parse_markup(utf8.constData(), int(utf8.size()), 0, nullptr, nullptr, nullptr, &error)) {
        const QString reason = QString::fromUtf8(error ? error->message : "invalid markup");
        if (error)
            g_error_free(error);
        throw Error(QStringLiteral("markup cannot be read: %1").arg(reason));
    }
}

} // namespace jrx::report
