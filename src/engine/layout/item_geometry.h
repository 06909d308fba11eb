#pragma once

#include "engine/layout/document.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <array>

namespace jrx::report {

// Where the parts of a page item go, in page points, for every surface that
// draws pages (the raster painter and the PDF writer): both draw from these,
// so a JPEG page and a PDF page show the same shapes. Pure arithmetic on the
// item; drawing stays with each surface.

enum class LineCap { Butt, Square };

// Lines end at their points; frame sides reach half their width past the
// corners, so two sides meet without a notch.
constexpr LineCap kLineCap = LineCap::Butt;
constexpr LineCap kFrameCap = LineCap::Square;

// A box's drawn frame sides, in drawing order: top, bottom, left, right.
struct FrameSides {
    std::array<QLineF, 4> sides;
    int count = 0;

    const QLineF* begin() const { return sides.data(); }
    const QLineF* end() const { return sides.data() + count; }
};
FrameSides frameSides(const BoxItem& box);

// A picture drawn at `origin`, its pixels scaled by `scaleX` and `scaleY`:
// stretched to the box, or under keepAspect scaled by the smaller factor and
// centred in it. The image must not be empty.
struct PicturePlacement {
    QPointF origin;
    double scaleX = 1;
    double scaleY = 1;
};
PicturePlacement picturePlacement(const ImageItem& picture, QSize imageSize);

// A check box: its frame, and when checked a tick from the left middle down
// to the bottom third and up to the top right, each stroked at its width.
struct CheckBoxShape {
    double frameWidth = 0;
    double tickWidth = 0;
    std::array<QPointF, 3> tick;
};
CheckBoxShape checkBoxShape(const CheckBoxItem& checkBox);

// One module of a barcode (square in a QR code) when the bars fill the box.
// The item must have columns and rows.
QSizeF barcodeModule(const BarcodeItem& barcode);
// The top-left corner of the bars at that module size, centred in the box.
QPointF barcodeOrigin(const BarcodeItem& barcode, QSizeF module);
// A bar (in module units) on the page.
QRectF barOnPage(const QRectF& bar, QPointF origin, QSizeF module);

} // namespace jrx::report
