#pragma once

#include "engine/template/template.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <variant>
#include <vector>

namespace jrx::report {

// A prepared report: pages of positioned items, in points (1/72 inch) from
// the page's top-left corner. Every output draws this, so preview, print, PDF
// and JPEG agree. Items hold no layout objects; text is shaped again (from a
// cache) when drawn.
struct TextItem {
    QRectF box; // the text's area, padding already taken off
    QString text; // Pango markup when markup is set, plain text otherwise
    FontSpec font;
    QColor color;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool markup = false;
};

struct LineItem {
    QLineF line;
    double width = 0.5;
    QColor color;
};

// A filled and/or framed rectangle; frame sides drawn one by one so a text
// object may have only some of them.
struct BoxItem {
    QRectF box;
    QColor fill; // invalid: none
    double lineWidth = 0;
    QColor lineColor;
    bool left = false, top = false, right = false, bottom = false;
};

struct ImageItem {
    QRectF box;
    QImage image;
    bool keepAspect = true;
};

struct CheckBoxItem {
    QRectF box;
    bool checked = false;
    double lineWidth = 0.5;
    QColor color;
};

// A barcode or QR code: bars in module units (see BarcodeSymbol), scaled to
// the box when drawn; a QR code keeps square modules, centred in the box.
struct BarcodeItem {
    QRectF box;
    int columns = 0;
    double rows = 0;
    bool twoDimensional = false;
    std::vector<QRectF> bars;
    QColor color;
};

using PageItem = std::variant<TextItem, LineItem, BoxItem, ImageItem, CheckBoxItem, BarcodeItem>;

struct Page {
    QSizeF size; // points
    std::vector<PageItem> items;
};

struct Document {
    QString title;
    std::vector<Page> pages;
};

} // namespace jrx::report
