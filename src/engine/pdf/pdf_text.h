#pragma once

#include "engine/layout/document.h"

#include <memory>

namespace jrx::report {

class PdfCanvas;
class PdfFonts;

// Text items as PDF text: the glyphs Pango laid out, each where Pango placed
// it, in the fonts of PdfFonts, marked with the text they stand for where
// the fonts' own map cannot tell it. Cut at the box as draw() cuts it.
class PdfText {
public:
    explicit PdfText(PdfFonts& fonts);
    ~PdfText();

    // The text state a page's operators start with: called before its first text.
    void newPage();
    void draw(PdfCanvas& canvas, const TextItem& item);

    PdfText(const PdfText&) = delete;
    PdfText& operator=(const PdfText&) = delete;

    struct Private; // public only to the renderer that Pango calls back

private:
    std::unique_ptr<Private> d;
};

} // namespace jrx::report
