#include "platform/report/text_layout_cache.h"

#include "platform/report/text_font_map.h"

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

ShapedText shapeIn(FontMap& map, const TextItem& item, bool ink)
{
    const std::lock_guard use(map.lock());
    ShapedText shaped{map.shape(item), &map};
    if (ink) {
        shaped.ink.emplace();
        pango_layout_get_extents(shaped.layout, &*shaped.ink, &shaped.logical);
    } else {
        pango_layout_get_extents(shaped.layout, nullptr, &shaped.logical);
    }
    return shaped;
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

bool LayoutCache::full(qsizetype characters, qsizetype elsewhere) const
{
    return m_layouts.size() + elsewhere >= kMaxLayouts || m_characters + characters > kMaxCharacters;
}

void LayoutCache::insert(const LayoutKey& key, ShapedText text)
{
    m_characters += key.text.size();
    m_layouts.insert(key, text);
}

void LayoutCache::clear()
{
    for (const ShapedText& text : std::as_const(m_layouts))
        release(text);
    m_layouts.clear();
    m_characters = 0;
}

} // namespace jrx::report
