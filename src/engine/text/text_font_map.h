#pragma once

#include "engine/layout/document.h"

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

typedef struct _PangoFontMap PangoFontMap;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace jrx::report {

// Which face a text is shaped in, and so which font map serves it.
struct FaceKey {
    QString family;
    double size;
    bool bold, italic;

    explicit FaceKey(const FontSpec& f) : family(f.family), size(f.size), bold(f.bold), italic(f.italic) { }
    bool operator==(const FaceKey&) const = default;
};

inline size_t qHash(const FaceKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.size, k.bold, k.italic);
}

// A Pango font map and the context texts are laid out in. A font map, its
// fonts and the layouts made with them serve one thread at a time: whoever
// shapes, measures, draws or releases a layout of this map holds its lock()
// meanwhile. Each map answers fontconfig's questions (the face and its
// fallbacks for a family, size, weight and language) for itself, a few
// milliseconds each; every map reads the same configuration and finds the
// same faces, so a text comes out the same whichever map shapes it.
class FontMap {
public:
    FontMap();
    ~FontMap();
    FontMap(const FontMap&) = delete;
    FontMap& operator=(const FontMap&) = delete;

    std::mutex& lock() { return m_lock; }

    // With the lock held: a new layout of the item's text (the caller's
    // reference), its marks already placed.
    PangoLayout* shape(const TextItem& item);
    // With the lock held: lays out a sample in the font, Thai (with marks
    // above and below), Latin letters and digits, so that the faces of both
    // scripts are found in this map.
    void findFace(const FontSpec& font);

private:
    std::mutex m_lock;
    PangoFontMap* m_map;
    PangoContext* m_context;
};

// Font maps made side by side, each with the faces it found.
struct FoundFaces {
    std::vector<std::unique_ptr<FontMap>> maps;
    std::vector<std::vector<FaceKey>> facesOf; // of each map
};

// Finds the faces of `fonts` in a few new font maps at once, on the
// process's workers; returns when all are found. fontconfig's sorts hold one
// another up, and a program's other fontconfig user too (Qt's font database
// while a first dialog is built): a dozen maps side by side each took three
// to four times what one takes alone, so at most three are made.
FoundFaces findFacesSideBySide(const std::vector<FontSpec>& fonts);

} // namespace jrx::report
