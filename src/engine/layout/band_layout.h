#pragma once

#include "engine/layout/band_split.h"
#include "engine/template/compiled_template.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <deque>

namespace jrx::report {

class ReportScope;

// Lays a band's objects out as page items, as they print at this moment:
// their expressions worked out on the current rows, texts stretched to fit,
// shrunk or cut at their boxes, objects growing with the band, pictures read
// from files (each once) or from fields. Errors name the object's place in
// the template. A text cut at its box is no error: it is logged once per
// object (category jrx.report).
class BandLayout {
public:
    // Nothing given is owned; all of it must outlive the layout.
    BandLayout(const ReportModel& model, const CompiledTemplate& compiled, ReportScope& scope);

    // A band whose condition does not hold gives nothing: no items, no height.
    LaidOutBand layout(const Band& band);
    // Tells the texts cut at their boxes that are still untold. A text whose
    // measures nothing waits for (neither stretched nor shrunk) is shaped
    // ahead and checked here, in the order laid out, or earlier once many
    // wait.
    void finish();

private:
    struct Style;

    Style styleOf(const ReportObject& o, const CompiledObject& c);
    void layoutObject(const ReportObject& o, LaidOutBand& out);
    BarcodeItem barcode(const ReportObject& o, const CompiledObject& c, const QRectF& box, const QColor& color);
    void reportClipped(const ReportObject& o, const CompiledObject& c, const TextItem& t);
    void checkClipped(size_t count);
    QImage imageFromFile(const ReportObject& o, const CompiledObject& c);
    QImage imageFromField(const ReportObject& o, const CompiledObject& c);

    const ReportModel& m_model;
    const CompiledTemplate& m_compiled;
    ReportScope& m_scope;
    QSet<const ReportObject*> m_reportedClipped;
    struct Unchecked {
        const ReportObject* object;
        const CompiledObject* compiled;
        TextItem text;
    };
    std::deque<Unchecked> m_unchecked; // texts shaped ahead, oldest first
    QHash<QString, QImage> m_images;
};

} // namespace jrx::report
