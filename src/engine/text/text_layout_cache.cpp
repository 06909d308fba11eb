#include "engine/text/text_layout_cache.h"

#include "engine/text/text_font_map.h"

#include <pango/pango.h>

namespace jrx::report {

LayoutKey::LayoutKey(const TextItem& item)
    : family(item.font.family),
      text(item.text),
      size(item.font.size),
      width(item.wordWrap ? item.box.width() : -1.0),
      flags(int(item.font.bold) | int(item.font.italic) << 1 | int(item.font.underline) << 2 | int(item.markup) << 3 |
            int(item.wordWrap) << 4 | int(item.wordWrap ? item.hAlign : HAlign::Left) << 5),
      hash(qHashMulti(0, family, text, size, width, flags))
{
}

ShapedText shapeIn(FontMap& map, const TextItem& item, bool all)
{
    const std::lock_guard use(map.lock());
    ShapedText shaped;
    shaped.layout = map.shape(item);
    shaped.map = &map;
    if (all) {
        shaped.ink.emplace();
        pango_layout_get_extents(shaped.layout, &*shaped.ink, &shaped.logical);
        shaped.lines = linesOf(shaped.layout);
    } else {
        pango_layout_get_extents(shaped.layout, nullptr, &shaped.logical);
    }
    return shaped;
}

std::vector<TextLayouts::Line> linesOf(PangoLayout* l)
{
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    const char* text = pango_layout_get_text(l);
    std::vector<TextLayouts::Line> out;
    PangoLayoutIter* it = pango_layout_get_iter(l);
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(it, nullptr, &line);
        const int startByte = pango_layout_iter_get_index(it);
        // Counted in code points of the plain text: cutBeforeLine() walks
        // markup by characters.
        out.push_back({double(line.y + line.height - logical.y) / PANGO_SCALE,
                       int(QString::fromUtf8(text, startByte).toUcs4().size())});
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return out;
}

void release(ShapedText text)
{
    if (!text.layout)
        return;
    const std::lock_guard use(text.map->lock());
    g_object_unref(text.layout);
}

LayoutCache::~LayoutCache()
{
    clear();
}

ShapedText LayoutCache::find(const LayoutKey& key)
{
    const auto found = m_layouts.find(key);
    if (found == m_layouts.end())
        return {};
    found->lastUsedIn = m_document;
    return found->text;
}

bool LayoutCache::full(qsizetype characters, qsizetype elsewhere) const
{
    return m_layouts.size() + elsewhere >= kMaxLayouts || m_characters + characters > kMaxCharacters;
}

void LayoutCache::insert(const LayoutKey& key, ShapedText text)
{
    m_characters += key.text.size();
    m_layouts.insert(key, {text, m_document});
}

void LayoutCache::startDocument()
{
    for (auto it = m_layouts.begin(); it != m_layouts.end();) {
        if (it->lastUsedIn == m_document) {
            ++it;
            continue;
        }
        m_characters -= it.key().text.size();
        release(it->text);
        it = m_layouts.erase(it);
    }
    ++m_document;
}

void LayoutCache::clear()
{
    for (const Entry& entry : std::as_const(m_layouts))
        release(entry.text);
    m_layouts.clear();
    m_characters = 0;
}

} // namespace jrx::report
