#pragma once

#include "engine/layout/document.h"
#include "engine/layout/item_geometry.h"

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <functional>
#include <utility>
#include <vector>

namespace jrx::report {

// How a gathered path is stroked.
struct StrokeStyle {
    QColor color;
    double width = 0;
    LineCap cap = LineCap::Butt;

    bool operator==(const StrokeStyle&) const = default;
};

// Lines and frame sides of one style gathered into one path and stroked
// once: a table of framed cells has thousands of sides. A surface strokes
// what was gathered before it paints an area (a fill, an image), so what
// covered a line still covers it; text never covers lines. The surface's
// stroke function is called with each gathered run, never with an empty one.
class StrokeBatch {
public:
    using Stroke = std::function<void(const StrokeStyle&, const std::vector<QLineF>&)>;
    explicit StrokeBatch(Stroke stroke) : m_stroke(std::move(stroke)) { }

    // A line, unless it has no width.
    void addLine(const LineItem& line);
    // A box's drawn frame sides, unless its frame has no width.
    void addFrame(const BoxItem& box);
    // Strokes what was gathered.
    void flush();

private:
    void add(const StrokeStyle& style, QPointF a, QPointF b);

    Stroke m_stroke;
    StrokeStyle m_style;
    std::vector<QLineF> m_segments;
};

} // namespace jrx::report
