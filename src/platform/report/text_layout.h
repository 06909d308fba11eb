#pragma once

#include "platform/report/document.h"

typedef struct _cairo cairo_t;

namespace jrx::report {

// Shapes and draws text with Pango. Layouts are cached by font, box width,
// wrapping, alignment and text, so a label repeated on every row or page is
// shaped once. Measuring during preparation and drawing afterwards use the
// same layouts, which is what keeps every output in agreement.
//
// One instance serves the whole process (the library runs on one thread).
class TextLayouts {
public:
    // The instance, made by prepareInBackground() (waiting for it) or else here.
    static TextLayouts& shared();
    // Makes the instance on a thread of its own: fontconfig reads its
    // configuration and the default face's font files are opened and shaped
    // once, which the first report otherwise waits for (about 30 ms). A
    // program that will render calls it first, so that its own waits (the
    // database's answers) overlap that work; later calls do nothing.
    static void prepareInBackground();

    // The height in points the text needs when laid out in item.box's width.
    double height(const TextItem& item);
    // Draws the text in its box, aligned as the item says, clipped to the box.
    void draw(cairo_t* cr, const TextItem& item);
    // Raises jrx::Error with Pango's reason when markup does not parse.
    static void checkMarkup(const QString& markup);

    TextLayouts(const TextLayouts&) = delete;
    TextLayouts& operator=(const TextLayouts&) = delete;
    ~TextLayouts();

private:
    TextLayouts();
    struct Private;
    Private* d;
};

} // namespace jrx::report
