#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct hb_face_t hb_face_t;

namespace jrx::report {

class PdfFile;

// The fonts of a PDF being written: one composite font per face, its glyphs
// addressed by their ids in the face (two bytes each), embedded at the end as
// a subset of the glyphs shown, with widths and a map from glyphs to the text
// they stand for, so readers extract and search the text as written.
class PdfFonts {
public:
    explicit PdfFonts(PdfFile& file);
    ~PdfFonts();

    // The font that shows a face; its resource name is "/F" + the number.
    // `source` names where the face was read from (its file and index): the
    // same face loaded twice, by two font maps, is one font. The face first
    // given is held until the fonts are written.
    int fontOf(hb_face_t* face, const QByteArray& source);
    // Records that glyphs (in the order shown) stand for text, one cluster
    // of the shaped text, and gives their advances as the PDF states them
    // (in thousandths of an em) in `widths`, which has room for `count`.
    // Returns whether the glyphs' own Unicode values spell exactly that
    // text; when they do not (one glyph for several characters drawn
    // differently elsewhere, a vowel split in two and reordered), the caller
    // marks the glyphs with the text itself.
    bool use(int font, const unsigned* glyphs, int count, std::u32string_view text, int* widths);

    // The object number of each font, for the pages' resources.
    std::vector<std::pair<int, int>> objects() const; // (font, object)
    // Subsets every face to its glyphs and writes the fonts. Raises
    // jrx::Error naming the face when one cannot be subset.
    void writeAll();

    PdfFonts(const PdfFonts&) = delete;
    PdfFonts& operator=(const PdfFonts&) = delete;

private:
    struct Font;
    // A glyph's advance as the PDF states it.
    int width(int font, unsigned glyph);

    PdfFile& m_file;
    std::vector<std::unique_ptr<Font>> m_fonts;
    QHash<QByteArray, int> m_bySource;
};

} // namespace jrx::report
