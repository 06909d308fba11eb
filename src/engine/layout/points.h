#pragma once

#include <QRectF>

namespace jrx::report {

// Templates measure in millimetres; pages are laid out in points (1/72 inch).
constexpr double kPointsPerMm = 72.0 / 25.4;

inline double pt(double mm)
{
    return mm * kPointsPerMm;
}

inline double mmOf(double points)
{
    return points / kPointsPerMm;
}

inline QRectF ptRect(const QRectF& mm)
{
    return {pt(mm.x()), pt(mm.y()), pt(mm.width()), pt(mm.height())};
}

} // namespace jrx::report
