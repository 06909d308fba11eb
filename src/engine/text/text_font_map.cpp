#include "engine/text/text_font_map.h"

#include "services/base/task_group.h"

#include <pango/pangocairo.h>

namespace jrx::report {
namespace {

constexpr size_t kMaxFontMapsAtOnce = 3;

// A Thai tone mark over an upper vowel is moved a fraction of a point off
// its pen position. Text readers (pdftotext, a viewer's search and copy) take
// such a glyph for the start of another line and tear the word apart there,
// so marks (the glyphs that do not advance) are placed on whole points, where
// they still sit visibly right; the letters keep their exact advances.
// The lines are walked read-only: an iterator's runs count as handed out for
// changing, which keeps Pango from caching each line's extents, asked for
// again whenever the text is measured or drawn. The offsets are set here,
// before anything measures the layout, so what Pango caches includes them.
void placeMarksOnWholePoints(PangoLayout* layout)
{
    for (GSList* line = pango_layout_get_lines_readonly(layout); line; line = line->next) {
        for (GSList* r = static_cast<PangoLayoutLine*>(line->data)->runs; r; r = r->next) {
            PangoGlyphString* glyphs = static_cast<PangoLayoutRun*>(r->data)->glyphs;
            for (int i = 0; i < glyphs->num_glyphs; ++i) {
                PangoGlyphGeometry& g = glyphs->glyphs[i].geometry;
                if (g.width == 0) {
                    g.x_offset = PANGO_UNITS_ROUND(g.x_offset);
                    g.y_offset = PANGO_UNITS_ROUND(g.y_offset);
                }
            }
        }
    }
}

} // namespace

FontMap::FontMap() : m_map(pango_cairo_font_map_new()), m_context(pango_font_map_create_context(m_map))
{
    // Points are the device unit everywhere: 72 dots per inch, and metrics
    // without hinting, so a line breaks at the same place on every surface.
    pango_cairo_context_set_resolution(m_context, 72);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(m_context, options);
    cairo_font_options_destroy(options);
    // A point is a whole device unit here, so rounded glyph positions would
    // space letters up to half a point off their advances (and a PDF would
    // carry a correction between every two glyphs).
    pango_context_set_round_glyph_positions(m_context, FALSE);
}

FontMap::~FontMap()
{
    g_object_unref(m_context);
    g_object_unref(m_map);
}

PangoLayout* FontMap::shape(const TextItem& item)
{
    PangoLayout* l = pango_layout_new(m_context);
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
    return l;
}

void FontMap::findFace(const FontSpec& font)
{
    TextItem sample;
    sample.text = QStringLiteral("ตัวอย่าง Sample 0123");
    sample.wordWrap = false;
    sample.font = font;
    PangoLayout* l = shape(sample);
    pango_layout_get_extents(l, nullptr, nullptr);
    g_object_unref(l);
}

FoundFaces findFacesSideBySide(const std::vector<FontSpec>& fonts)
{
    FoundFaces found;
    const size_t count = std::min(fonts.size(), kMaxFontMapsAtOnce);
    found.maps.resize(count);
    found.facesOf.resize(count);
    TaskGroup finding; // its jobs write `found`, each its own map's part
    for (size_t group = 0; group < count; ++group)
        finding.run([&found, &fonts, count, group] {
            auto map = std::make_unique<FontMap>();
            const std::lock_guard use(map->lock());
            for (size_t i = group; i < fonts.size(); i += count) {
                map->findFace(fonts[i]);
                found.facesOf[group].push_back(FaceKey(fonts[i]));
            }
            found.maps[group] = std::move(map);
        });
    finding.wait();
    return found;
}

} // namespace jrx::report
