#include "engine/pdf/pdf_fonts.h"

#include "engine/pdf/pdf_file.h"
#include "services/base/error.h"
#include "services/base/task_group.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <limits>

namespace jrx::report {

struct PdfFonts::Font {
    hb_face_t* face;
    hb_font_t* font; // at the face's own units, for advances and the Unicode map
    int object;
    // By glyph id, as far as the highest shown: a glyph's width once shown
    // (else kUnknownWidth), and what it stands for once known: one
    // character, or kSeveral for a text in `several`, else kUnknownMeaning.
    // Looked up for every glyph of every page, so kept flat.
    std::vector<int> widths;
    std::vector<char32_t> meanings;
    QHash<unsigned, std::u32string> several;
    // The glyphs shown, in the order first shown: a face may have tens of
    // thousands, of which a document shows some hundreds.
    std::vector<unsigned> shownGlyphs;

    static constexpr int kUnknownWidth = std::numeric_limits<int>::min();
    // Above every Unicode character.
    static constexpr char32_t kUnknownMeaning = 0xFFFFFFFF;
    static constexpr char32_t kSeveral = 0xFFFFFFFE;

    explicit Font(hb_face_t* f, int number) : face(hb_face_reference(f)), font(hb_font_create(f)), object(number)
    {
        cover(hb_face_get_glyph_count(f));
    }
    ~Font()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Makes the tables reach `glyphs` glyphs: a face's own count holds every
    // glyph it shapes.
    void cover(unsigned glyphs)
    {
        if (glyphs > widths.size()) {
            widths.resize(glyphs, kUnknownWidth);
            meanings.resize(glyphs, kUnknownMeaning);
        }
    }

    // Finds what the glyph, shown as glyph `index` of `count` for `text`,
    // stands for, and records it unless it is kUnknownMeaning.
    char32_t learn(unsigned glyph, std::u32string_view text, int index, int count);

    // Whether the glyph's width is known.
    bool shown(unsigned glyph) const { return glyph < widths.size() && widths[glyph] != kUnknownWidth; }

    unsigned nominal(char32_t c) const
    {
        hb_codepoint_t glyph = 0;
        return hb_font_get_nominal_glyph(font, c, &glyph) ? glyph : 0;
    }

    // The character the font's own map gives a glyph (the lowest, when it
    // gives several), or 0. Made when first asked: most fonts never are.
    char32_t character(unsigned glyph)
    {
        if (!reverseMade) {
            hb_set_t* characters = hb_set_create();
            hb_face_collect_unicodes(face, characters);
            reverse.assign(widths.size(), kUnknownMeaning);
            for (hb_codepoint_t c = HB_SET_VALUE_INVALID; hb_set_next(characters, &c);) {
                const unsigned mapped = nominal(c);
                if (mapped >= reverse.size())
                    reverse.resize(mapped + 1, kUnknownMeaning);
                if (reverse[mapped] == kUnknownMeaning)
                    reverse[mapped] = c;
            }
            hb_set_destroy(characters);
            reverseMade = true;
        }
        return glyph < reverse.size() && reverse[glyph] != kUnknownMeaning ? reverse[glyph] : 0;
    }
    std::vector<char32_t> reverse; // by glyph; kUnknownMeaning where the map gives none
    bool reverseMade = false;

    // The widths of the glyphs shown, in glyph order.
    QMap<unsigned, int> shownWidths() const
    {
        QMap<unsigned, int> shown;
        for (const unsigned glyph : shownGlyphs)
            shown.insert(glyph, widths[glyph]);
        return shown;
    }

    // What the glyphs of `shown` stand for, in their order: only a glyph
    // shown has a meaning, and not every one.
    std::vector<std::pair<unsigned, QString>> meaningsOf(const QMap<unsigned, int>& shown) const
    {
        std::vector<std::pair<unsigned, QString>> out;
        for (auto it = shown.keyBegin(); it != shown.keyEnd(); ++it) {
            const char32_t meaning = meanings[*it];
            if (meaning == kSeveral)
                out.emplace_back(*it, QString::fromStdU32String(several.value(*it)));
            else if (meaning != kUnknownMeaning)
                out.emplace_back(*it, QString::fromUcs4(&meaning, 1));
        }
        return out;
    }
};

namespace {

QByteArray glyphHex(unsigned glyph)
{
    return '<' + QByteArray::number(glyph, 16).rightJustified(4, '0') + '>';
}

// The face's PostScript name, as a PDF name may hold it.
QByteArray postScriptName(hb_face_t* face)
{
    char buffer[128];
    unsigned length = sizeof buffer;
    hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &length, buffer);
    QByteArray name;
    for (unsigned i = 0; i < length; ++i) {
        const char c = buffer[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            name += c;
    }
    return name.isEmpty() ? QByteArrayLiteral("Font") : name;
}

// Six capitals that name the subset, the same for the same glyphs.
QByteArray subsetTag(const QMap<unsigned, int>& glyphs, int font)
{
    size_t hash = qHash(font);
    for (auto it = glyphs.keyBegin(); it != glyphs.keyEnd(); ++it)
        hash = hash * 31 + *it;
    QByteArray tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += char('A' + hash % 26);
    return tag;
}

int16_t bigEndian16(const char* p)
{
    return int16_t(uint16_t(uint8_t(p[0])) << 8 | uint8_t(p[1]));
}

QByteArray subset(hb_face_t* face, const QMap<unsigned, int>& glyphs)
{
    const auto failed = [face] {
        return Error(QStringLiteral("the font %1 cannot be embedded").arg(QString::fromLatin1(postScriptName(face))));
    };
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        throw failed();
    hb_set_t* set = hb_subset_input_glyph_set(input);
    hb_set_add(set, 0);
    for (auto it = glyphs.keyBegin(); it != glyphs.keyEnd(); ++it)
        hb_set_add(set, *it);
    // Glyph ids stay as shaped, so content streams name glyphs by their ids
    // in the face. A reader needs outlines and metrics only: no hinting (the
    // readers' rasterisers do not use it) and no shaping tables.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "mort", "kerx",
                            "DSIG", "hdmx", "LTSH", "VDMX", "vhea", "vmtx", "VORG", "gasp", "name", "STAT"})
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    hb_face_t* result = hb_subset_or_fail(face, input);
    hb_subset_input_destroy(input);
    if (!result)
        throw failed();
    hb_blob_t* blob = hb_face_reference_blob(result);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(result);
    return bytes;
}

// Whether the face's outlines are PostScript ones (a CFF table), which a PDF
// embeds as an OpenType file, rather than TrueType ones.
bool hasPostScriptOutlines(hb_face_t* face)
{
    hb_blob_t* cff = hb_face_reference_table(face, HB_TAG('C', 'F', 'F', ' '));
    const bool found = hb_blob_get_length(cff) > 0;
    hb_blob_destroy(cff);
    return found;
}

// The subset as the font's file; returns its object.
int writeFontFile(PdfFile& file, const QByteArray& subset, bool postScriptOutlines)
{
    const int object = file.reserve();
    file.writeStream(object, subset,
                     postScriptOutlines ? QByteArrayLiteral("/Subtype /OpenType")
                                        : "/Length1 " + QByteArray::number(subset.size()));
    return object;
}

// The box every glyph of the face fits in, from its header, in thousandths
// of the em.
QByteArray fontBox(hb_face_t* face, double perUnit)
{
    hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(head, &length);
    QByteArray box = "[0 0 1000 1000]";
    if (length >= 44) {
        box = '[' + pdfNumber(std::round(bigEndian16(data + 36) * perUnit)) + ' ' +
            pdfNumber(std::round(bigEndian16(data + 38) * perUnit)) + ' ' +
            pdfNumber(std::round(bigEndian16(data + 40) * perUnit)) + ' ' +
            pdfNumber(std::round(bigEndian16(data + 42) * perUnit)) + ']';
    }
    hb_blob_destroy(head);
    return box;
}

// The face's descriptor: its box and heights, and its file; returns its
// object.
int writeDescriptor(PdfFile& file, hb_font_t* font, const QByteArray& name, int fontFile, bool postScriptOutlines)
{
    hb_face_t* face = hb_font_get_face(font);
    const double perUnit = 1000.0 / hb_face_get_upem(face);
    hb_position_t ascender = 0, descender = 0, capHeight = 0;
    hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
    hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
    if (!hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight))
        capHeight = ascender;
    const int object = file.reserve();
    file.write(object,
               "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox " + fontBox(face, perUnit) +
                   " /ItalicAngle 0 /Ascent " + pdfNumber(std::round(ascender * perUnit)) + " /Descent " +
                   pdfNumber(std::round(descender * perUnit)) + " /CapHeight " +
                   pdfNumber(std::round(capHeight * perUnit)) + " /StemV 80 " +
                   (postScriptOutlines ? "/FontFile3 " : "/FontFile2 ") + QByteArray::number(fontFile) + " 0 R >>");
    return object;
}

// The widths of the glyphs shown, those of consecutive glyphs in one
// bracket after the first one's id: [3 [500 520] 9 [610]].
QByteArray widthArray(const QMap<unsigned, int>& widths)
{
    QByteArray out = "[";
    unsigned next = ~0u;
    for (auto it = widths.constBegin(); it != widths.constEnd(); ++it) {
        if (it.key() != next)
            out += (next == ~0u ? "" : "] ") + QByteArray::number(it.key()) + " [";
        else
            out += ' ';
        out += QByteArray::number(it.value());
        next = it.key() + 1;
    }
    out += next == ~0u ? "]" : "]]";
    return out;
}

// The font of the face's glyphs by their ids, with the widths of those
// shown; returns its object.
int writeGlyphFont(PdfFile& file, const QByteArray& name, int descriptor, const QMap<unsigned, int>& widths,
                   bool postScriptOutlines)
{
    const int object = file.reserve();
    file.write(object,
               "<< /Type /Font /Subtype " + QByteArray(postScriptOutlines ? "/CIDFontType0" : "/CIDFontType2") +
                   " /BaseFont /" + name +
                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>" + " /FontDescriptor " +
                   QByteArray::number(descriptor) + " 0 R /DW 0 /W " + widthArray(widths) +
                   (postScriptOutlines ? "" : " /CIDToGIDMap /Identity") + " >>");
    return object;
}

// The map from glyphs to the text each stands for, which readers extract;
// returns its object.
int writeToUnicode(PdfFile& file, const std::vector<std::pair<unsigned, QString>>& meanings)
{
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <ffff>\nendcodespacerange\n";
    // A CMap section holds at most a hundred entries.
    for (size_t first = 0; first < meanings.size(); first += 100) {
        const size_t end = std::min(meanings.size(), first + 100);
        cmap += QByteArray::number(qsizetype(end - first)) + " beginbfchar\n";
        for (size_t k = first; k < end; ++k) {
            cmap += glyphHex(meanings[k].first) + " <";
            appendUtf16Hex(cmap, meanings[k].second, "0123456789abcdef");
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const int object = file.reserve();
    file.writeStream(object, cmap);
    return object;
}

} // namespace

PdfFonts::PdfFonts(PdfFile& file) : m_file(file)
{
}

PdfFonts::~PdfFonts() = default;

int PdfFonts::fontOf(hb_face_t* face, const QByteArray& source)
{
    const auto found = m_bySource.constFind(source);
    if (found != m_bySource.constEnd())
        return *found;
    m_fonts.push_back(std::make_unique<Font>(face, m_file.reserve()));
    const int font = int(m_fonts.size());
    m_bySource.insert(source, font);
    return font;
}

int PdfFonts::width(int font, unsigned glyph)
{
    Font& f = *m_fonts.at(size_t(font - 1));
    if (f.shown(glyph))
        return f.widths[glyph];
    f.cover(glyph + 1);
    const double advance = hb_font_get_glyph_h_advance(f.font, glyph);
    const int w = int(std::lround(advance * 1000 / hb_face_get_upem(f.face)));
    f.widths[glyph] = w;
    f.shownGlyphs.push_back(glyph);
    return w;
}

char32_t PdfFonts::Font::learn(unsigned glyph, std::u32string_view text, int index, int count)
{
    // The character the font maps to this glyph, else the character in the
    // same place when glyphs and characters pair up, else the whole text for
    // a glyph that stands for all of it.
    std::u32string meaning;
    for (const char32_t c : text)
        if (nominal(c) == glyph) {
            meaning = c;
            break;
        }
    if (meaning.empty() && int(text.size()) == count)
        meaning = text[size_t(index)];
    if (meaning.empty() && count == 1)
        meaning = text;
    // A part of a character (the ring of a vowel split in two): what the
    // font's map calls it, for readers that do not take the text the glyphs
    // are marked with.
    if (meaning.empty() && character(glyph) != 0)
        meaning = character(glyph);
    if (meaning.empty())
        return kUnknownMeaning;
    if (meaning.size() == 1)
        return meanings[glyph] = meaning[0];
    several.insert(glyph, meaning);
    return meanings[glyph] = kSeveral;
}

bool PdfFonts::use(int font, const unsigned* glyphs, int count, std::u32string_view text, int* widths)
{
    Font& f = *m_fonts.at(size_t(font - 1));
    // Whether the glyphs' meanings, one after the other, make up the text.
    bool spelled = true;
    size_t spelledTo = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned glyph = glyphs[i];
        widths[i] = f.shown(glyph) ? f.widths[glyph] : width(font, glyph); // the tables then cover the glyph
        char32_t known = f.meanings[glyph];
        if (known == Font::kUnknownMeaning) {
            known = f.learn(glyph, text, i, count);
            if (known == Font::kUnknownMeaning)
                continue;
        }
        if (known != Font::kSeveral) {
            spelled = spelled && spelledTo < text.size() && text[spelledTo] == known;
            ++spelledTo;
        } else {
            const std::u32string& meaning = *f.several.constFind(glyph);
            spelled = spelled && spelledTo <= text.size() && text.compare(spelledTo, meaning.size(), meaning) == 0;
            spelledTo += meaning.size();
        }
    }
    return spelled && spelledTo == text.size();
}

std::vector<std::pair<int, int>> PdfFonts::objects() const
{
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < m_fonts.size(); ++i)
        out.emplace_back(int(i) + 1, m_fonts[i]->object);
    return out;
}

void PdfFonts::writeAll()
{
    // Each face is subset on a worker (a few milliseconds for a Thai face);
    // the fonts are written in their order. The subsets read `shown` and the
    // faces: when one fails, the group ends the others before either goes.
    std::vector<QMap<unsigned, int>> shown(m_fonts.size()); // widths in glyph order
    TaskGroup subsetting;
    std::vector<Task<QByteArray>> subsets;
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        shown[i] = m_fonts[i]->shownWidths();
        subsets.push_back(
            subsetting.run([face = m_fonts[i]->face, &glyphs = shown[i]] { return subset(face, glyphs); }));
    }
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        const Font& f = *m_fonts[i];
        const QByteArray name = subsetTag(shown[i], int(i)) + '+' + postScriptName(f.face);
        const bool postScript = hasPostScriptOutlines(f.face);
        const int fontFile = writeFontFile(m_file, subsets[i].get(), postScript);
        const int descriptor = writeDescriptor(m_file, f.font, name, fontFile, postScript);
        const int glyphFont = writeGlyphFont(m_file, name, descriptor, shown[i], postScript);
        const int toUnicode = writeToUnicode(m_file, f.meaningsOf(shown[i]));
        m_file.write(f.object,
                     "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
                         QByteArray::number(glyphFont) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) +
                         " 0 R >>");
    }
}

} // namespace jrx::report
