#pragma once

#include "engine/layout/document.h"
#include "engine/text/text_layout.h"

#include <QHash>
#include <QString>
#include <optional>
#include <pango/pango-types.h>

typedef struct _PangoLayout PangoLayout;

namespace jrx::report {

class FontMap;

// Everything that changes how a text is shaped and broken (alignment only
// matters to Pango when it wraps; draw() places a single line itself).
struct LayoutKey {
    QString family;
    QString text;
    double size;
    double width; // -1 when the text does not wrap
    int flags;
    // Worked out once: a text is looked up several times on its way (asked
    // to be shaped ahead, measured, taken into the cache, drawn).
    size_t hash;

    explicit LayoutKey(const TextItem& item);
    bool operator==(const LayoutKey&) const = default;
};

inline size_t qHash(const LayoutKey& k, size_t seed = 0)
{
    return k.hash ^ seed;
}

// A shaped text: the layout (a reference of its own) and the font map it was
// made with, whose lock it is used and released under, and its measures,
// taken when it was shaped, which may be read without that lock: texts are
// measured while the maps that shaped them ahead shape others.
struct ShapedText {
    PangoLayout* layout = nullptr;
    FontMap* map = nullptr;
    PangoRectangle logical{};
    // What its letters cover and where its lines end, when taken: working
    // out the first reads every glyph's outline, which most texts never
    // need; a text shaped ahead has both taken where it was shaped.
    std::optional<PangoRectangle> ink;
    std::optional<std::vector<TextLayouts::Line>> lines;
};

// The item shaped and measured in the map, under its lock; with `all`, what
// its letters cover and its lines too.
ShapedText shapeIn(FontMap& map, const TextItem& item, bool all);
// The layout's lines, with its map's lock held.
std::vector<TextLayouts::Line> linesOf(PangoLayout* layout);

// The layouts shaped so far, so that what preparation measured is drawn to
// the PDF and to every JPEG page without being shaped again. Bounded twice:
// when a document begins, the layouts no text of the last one used are
// released, so a process that prints different documents all day keeps
// about two documents' texts here; and within one document, when it holds
// kMaxLayouts layouts (about a kilobyte each) or kMaxCharacters characters
// of text in all, it is emptied before it takes the next (an order of a few
// thousand lines fits whole). Serves one thread at a time, its owner's
// (TextLayouts holds it under its lock); the font maps of its layouts
// outlive it.
class LayoutCache {
public:
    static constexpr qsizetype kMaxLayouts = 32768;
    static constexpr qsizetype kMaxCharacters = qsizetype(1) << 20;

    LayoutCache() = default;
    ~LayoutCache();
    LayoutCache(const LayoutCache&) = delete;
    LayoutCache& operator=(const LayoutCache&) = delete;

    // Null when the text is not here; a text found is kept for the next
    // document too.
    ShapedText find(const LayoutKey& key);
    bool contains(const LayoutKey& key) const { return m_layouts.contains(key); }
    // Whether taking in a text of `characters` more, beside `elsewhere`
    // layouts held for the cache's owner, would go beyond the bounds.
    bool full(qsizetype characters, qsizetype elsewhere) const;
    // Takes the layout's reference.
    void insert(const LayoutKey& key, ShapedText text);
    // Releases the layouts the document before did not use.
    void startDocument();
    // Releases every layout, each under its map's lock.
    void clear();

private:
    struct Entry {
        ShapedText text;
        quint64 lastUsedIn; // the document that last used it
    };
    QHash<LayoutKey, Entry> m_layouts;
    qsizetype m_characters = 0;
    quint64 m_document = 0;
};

// Releases a shaped text's reference under its map's lock.
void release(ShapedText text);

} // namespace jrx::report
