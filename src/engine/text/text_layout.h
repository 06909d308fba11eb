#pragma once

#include "engine/layout/document.h"

#include <utility>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _PangoRenderer PangoRenderer;

namespace jrx {
class TaskGroup;
}

namespace jrx::report {

// Shapes and draws text with Pango. Layouts are cached by font, box width,
// wrapping, alignment and text, so a label repeated on every row or page is
// shaped once. Measuring during preparation and drawing afterwards use the
// same layouts, which is what keeps every output in agreement.
//
// The engine keeps one instance for the process: its font maps (each used
// under a lock of its own, text_font_map.h), its bounded cache of layouts
// (text_layout_cache.h) and the texts shaped ahead (text_shaping_ahead.h).
// Any thread may call it; each call holds the instance's lock throughout, so
// calls from two threads take turns (the print dialog's show step lays out
// and draws on its thread, the preview later on the user interface's). Its
// preparation runs on the process's workers, and shared() waits for it.
class TextLayouts {
public:
    // The longest text one object may hold, in UTF-16 code units. Wrapping
    // and cutting one paragraph over pages costs far more than in proportion
    // to its length (64 K characters of Thai take about a second, four times
    // as many several hundred), so a longer text is refused: every call below
    // raises jrx::Error for it, naming its length and how it starts.
    static constexpr qsizetype kMaxLength = 65536;

    // The instance, once the preparation started below is done (work of it
    // no worker has started is done here).
    static TextLayouts& shared();
    // Sets the instance up on the process's workers: fontconfig reads its
    // configuration, and Pango the dictionary it breaks Thai lines with,
    // which the first report otherwise waits for (about 15 ms). A program
    // that will render calls it first, so that its own waits (the
    // database's answers) overlap that work; later calls do nothing.
    static void prepareInBackground();
    // Resolves, on the workers too, the fonts the template's texts are written
    // in. To fontconfig each family, size and weight is a face of its own and
    // its fallbacks, found by sorting every installed font against it (a few
    // milliseconds each); resolved here, several at once, laying out the
    // template's texts never waits for it. Once the instance is in use this
    // does nothing: fonts are then resolved where first needed, once per
    // process all the same.
    static void prepareInBackground(const Template& t);
    // Waits until the work the calls above started and a worker took is
    // done, and drops the rest (at once when there is none). Whoever started
    // it calls this before handing control back for good: a process that
    // exits while a worker still finds faces tears down the font libraries
    // under it and may crash on its way out.
    static void finishPreparation();

    // A document begins: the layouts no text of the last one used are
    // released, so that the cache holds what documents have in common
    // (labels, the company's name) and not every text ever printed.
    void startDocument();

    // Starts shaping the text on a worker when its face was found for that
    // in advance (the faces of the texts data bands repeat on every row, by
    // prepareInBackground(t)); otherwise does nothing. The calls below then
    // take that layout, waiting for it if a worker is at it, or shaping it
    // here if none has started: the results are those of shaping here.
    // Shaped ahead, texts of many rows are shaped at once while the rows are
    // worked out.
    void shapeAhead(const TextItem& item);

    // The height in points the text needs when laid out in item.box's width.
    double height(const TextItem& item);
    // Whether the text's letters, aligned as the item says, stay inside its
    // box (with the slack draw() leaves for marks above and below Thai
    // letters); letters outside are cut at the box when drawn.
    bool fits(const TextItem& item);

    // The lines as laid out: where each ends, in points below the text's top,
    // and where it starts in the item's text (in its plain text for markup).
    struct Line {
        double bottom;
        int start;
    };
    std::vector<Line> lines(const TextItem& item);
    // The item's text cut where line `line` (0-based, 0 < line < lines().size())
    // starts: what the lines before it show and what the rest show. The line
    // break between the two is dropped; markup stays balanced on both sides.
    std::pair<QString, QString> cutBeforeLine(const TextItem& item, int line);
    // Draws the text in its box, aligned as the item says, clipped to the box;
    // an empty text draws nothing.
    void draw(cairo_t* cr, const TextItem& item);
    // Hands the text, laid out and placed as draw() places it, to a Pango
    // renderer, for a writer that places the glyphs itself (and cuts them
    // at the box where fits() says they need it).
    void render(PangoRenderer* renderer, const TextItem& item);
    // Raises jrx::Error with Pango's reason when markup does not parse.
    static void checkMarkup(const QString& markup);

    TextLayouts(const TextLayouts&) = delete;
    TextLayouts& operator=(const TextLayouts&) = delete;
    ~TextLayouts();

private:
    TextLayouts();
    static TextLayouts& instance(); // made on first use, and without waiting
    static TaskGroup& preparation(); // what prepareInBackground() started
    template <class F>
    auto withLayout(const TextItem& item, F f);
    template <class F>
    auto withMeasures(const TextItem& item, F f);
    struct Private;
    Private* d;
};

} // namespace jrx::report
