#include "engine/paint/stroke_batch.h"

namespace jrx::report {

void StrokeBatch::addLine(const LineItem& line)
{
    if (line.width > 0)
        add({line.color, line.width, kLineCap}, line.line.p1(), line.line.p2());
}

void StrokeBatch::addFrame(const BoxItem& box)
{
    if (box.lineWidth <= 0)
        return;
    for (const QLineF& side : frameSides(box))
        add({box.lineColor, box.lineWidth, kFrameCap}, side.p1(), side.p2());
}

void StrokeBatch::flush()
{
    if (m_segments.empty())
        return;
    m_stroke(m_style, m_segments);
    m_segments.clear();
}

void StrokeBatch::add(const StrokeStyle& style, QPointF a, QPointF b)
{
    if (!m_segments.empty() && style != m_style)
        flush();
    m_style = style;
    m_segments.push_back({a, b});
}

} // namespace jrx::report
