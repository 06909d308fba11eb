#include "engine/layout/item_geometry.h"

#include <algorithm>

namespace jrx::report {

FrameSides frameSides(const BoxItem& box)
{
    FrameSides frame;
    const QRectF& r = box.box;
    const auto side = [&](bool drawn, QPointF from, QPointF to) {
        if (drawn)
            frame.sides[size_t(frame.count++)] = QLineF(from, to);
    };
    side(box.top, r.topLeft(), r.topRight());
    side(box.bottom, r.bottomLeft(), r.bottomRight());
    side(box.left, r.topLeft(), r.bottomLeft());
    side(box.right, r.topRight(), r.bottomRight());
    return frame;
}

PicturePlacement picturePlacement(const ImageItem& picture, QSize imageSize)
{
    const QRectF& box = picture.box;
    PicturePlacement p{box.topLeft(), box.width() / imageSize.width(), box.height() / imageSize.height()};
    if (picture.keepAspect) {
        const double s = std::min(p.scaleX, p.scaleY);
        p.origin += QPointF((box.width() - imageSize.width() * s) / 2, (box.height() - imageSize.height() * s) / 2);
        p.scaleX = p.scaleY = s;
    }
    return p;
}

CheckBoxShape checkBoxShape(const CheckBoxItem& checkBox)
{
    const QRectF& r = checkBox.box;
    return {std::max(checkBox.lineWidth, 0.1),
            std::max(checkBox.lineWidth * 2, r.width() / 8),
            {QPointF(r.x() + r.width() * 0.2, r.y() + r.height() * 0.55),
             QPointF(r.x() + r.width() * 0.42, r.y() + r.height() * 0.78),
             QPointF(r.x() + r.width() * 0.82, r.y() + r.height() * 0.25)}};
}

QSizeF barcodeModule(const BarcodeItem& barcode)
{
    QSizeF module(barcode.box.width() / barcode.columns, barcode.box.height() / barcode.rows);
    if (barcode.twoDimensional) {
        const double side = std::min(module.width(), module.height());
        module = QSizeF(side, side);
    }
    return module;
}

QPointF barcodeOrigin(const BarcodeItem& barcode, QSizeF module)
{
    const QRectF& box = barcode.box;
    return {box.x() + (box.width() - module.width() * barcode.columns) / 2,
            box.y() + (box.height() - module.height() * barcode.rows) / 2};
}

QRectF barOnPage(const QRectF& bar, QPointF origin, QSizeF module)
{
    return {origin.x() + bar.x() * module.width(), origin.y() + bar.y() * module.height(), bar.width() * module.width(),
            bar.height() * module.height()};
}

} // namespace jrx::report
