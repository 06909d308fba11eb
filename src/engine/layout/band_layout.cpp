#include "engine/layout/band_layout.h"

#include "engine/expression/report_scope.h"
#include "engine/layout/points.h"
#include "engine/paint/barcode.h"
#include "engine/text/text_layout.h"
#include "services/base/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace jrx::report {
namespace {

constexpr double kSmallestShrunkFont = 4; // points
// Texts shaped ahead and not yet checked against their boxes: enough rows
// ahead to keep the shaping threads busy, few enough to hold little.
constexpr size_t kMostUnchecked = 2048;

void grow(LineItem& i, double by)
{
    i.line.setP2(i.line.p2() + QPointF(0, by));
}

template <typename T>
void grow(T& i, double by)
{
    i.box.setHeight(i.box.height() + by);
}

// Down to kSmallestShrunkFont points, the largest size (in quarter points)
// at which the text fits its box.
void shrinkToFit(TextItem& t)
{
    TextLayouts& layouts = TextLayouts::shared();
    if (layouts.fits(t))
        return;
    const double written = t.font.size;
    double low = kSmallestShrunkFont, high = written;
    t.font.size = low;
    if (!layouts.fits(t))
        return;
    while (high - low > 0.25) {
        t.font.size = std::round((low + high) * 2) / 4;
        (layouts.fits(t) ? low : high) = t.font.size;
    }
    t.font.size = low;
}

} // namespace

// The attributes an object prints with this time, those written as
// expressions worked out on the current row.
struct BandLayout::Style {
    QColor color; // a text's colour; the lines, ticks or bars of other objects
    QColor fill;
    bool bold = false;
};

BandLayout::BandLayout(const ReportModel& model, const CompiledTemplate& compiled, ReportScope& scope)
    : m_model(model), m_compiled(compiled), m_scope(scope)
{
}

LaidOutBand BandLayout::layout(const Band& band)
{
    // A band whose condition does not hold prints nothing and takes no room.
    if (const auto visible = m_compiled.bandVisible.constFind(&band); visible != m_compiled.bandVisible.constEnd() &&
        !m_scope.evaluate(*visible, band.pos, QStringLiteral("band %1, visible").arg(band.name)).toBool())
        return {};
    LaidOutBand out;
    out.height = pt(band.height);
    struct Growing {
        const ReportObject* object;
        size_t first, end; // its items
    };
    std::vector<Growing> growing;
    for (const ReportObject& o : band.objects) {
        const size_t first = out.items.size();
        layoutObject(o, out);
        if (o.growWithBand) {
            growing.push_back({&o, first, out.items.size()});
            for (size_t i = first; i < out.items.size(); ++i) {
                const PageItem& item = out.items[i].item;
                out.items[i].flows = std::holds_alternative<TextItem>(item) || std::holds_alternative<BoxItem>(item) ||
                    std::holds_alternative<LineItem>(item);
            }
        }
    }
    // Objects growing with the band reach as far below the band's bottom
    // as they stood above it; one that stretched itself is already part
    // of the way there.
    const double growth = out.height - pt(band.height);
    for (const Growing& g : growing) {
        double bottom = 0;
        for (size_t i = g.first; i < g.end; ++i)
            bottom = std::max(bottom, extentOf(out.items[i].item).bottom());
        const double by = pt(g.object->geometry.bottom()) + growth - bottom;
        if (by > 0)
            for (size_t i = g.first; i < g.end; ++i)
                std::visit([&](auto& item) { grow(item, by); }, out.items[i].item);
    }
    return out;
}

BandLayout::Style BandLayout::styleOf(const ReportObject& o, const CompiledObject& c)
{
    Style s{o.kind == ReportObject::Kind::Text ? o.color : o.lineColor, o.fill, o.font.bold};
    const auto colour = [&](const Expression& e, const char* attribute) {
        const QString where = QStringLiteral("%1, %2").arg(c.where, QLatin1String(attribute));
        const Value value = m_scope.evaluate(e, o.pos, where);
        try {
            return colorFromValue(value);
        } catch (const Error& err) {
            throw reportError(m_model, o.pos, where, err.message());
        }
    };
    if (c.color)
        s.color = colour(*c.color, "color");
    if (c.fill)
        s.fill = colour(*c.fill, "fill");
    if (c.bold)
        s.bold = m_scope.evaluate(*c.bold, o.pos, c.where + QStringLiteral(", bold")).toBool();
    return s;
}

void BandLayout::layoutObject(const ReportObject& o, LaidOutBand& out)
{
    const CompiledObject& c = *m_compiled.objects.constFind(&o);
    if (c.visible && !m_scope.evaluate(*c.visible, o.pos, c.where + QStringLiteral(", visible")).toBool())
        return;
    const Style style = styleOf(o, c);
    QRectF box = ptRect(o.geometry);
    switch (o.kind) {
    case ReportObject::Kind::Text: {
        TextItem t;
        const double pad = pt(o.padding);
        t.text = m_scope.evaluateParts(c.parts, o.format, o.markup, o.pos, c.where, o.thaiDigits);
        if (o.markup && o.font.underline)
            t.text = QStringLiteral("<u>") + t.text + QStringLiteral("</u>");
        t.font = o.font;
        t.font.bold = style.bold;
        t.color = style.color;
        t.hAlign = o.hAlign;
        t.vAlign = o.vAlign;
        t.wordWrap = o.wordWrap;
        t.markup = o.markup;
        t.box = box.adjusted(pad, pad, -pad, -pad);
        // An empty stretching text takes no room, so an optional line
        // (a memo under a description) costs nothing when it is blank.
        if (o.stretch && !t.text.isEmpty()) {
            const double needed = TextLayouts::shared().height(t) + 2 * pad;
            if (needed > box.height()) {
                box.setHeight(needed);
                t.box = box.adjusted(pad, pad, -pad, -pad);
                out.height = std::max(out.height, box.bottom());
            }
        } else if (o.shrink && !t.text.isEmpty()) {
            shrinkToFit(t);
            if (!TextLayouts::shared().fits(t))
                reportClipped(o, c, t);
        } else if (!t.text.isEmpty()) {
            TextLayouts::shared().shapeAhead(t);
            m_unchecked.push_back({&o, &c, t});
            if (m_unchecked.size() >= kMostUnchecked)
                checkClipped(kMostUnchecked / 2);
        }
        if (style.fill.isValid() || o.frame.any()) {
            BoxItem b;
            b.box = box;
            b.fill = style.fill;
            b.lineWidth = pt(o.frame.width);
            b.lineColor = o.frame.color;
            b.left = o.frame.left, b.top = o.frame.top, b.right = o.frame.right, b.bottom = o.frame.bottom;
            out.items.push_back({b, o.stretch});
        }
        out.items.push_back({std::move(t), o.stretch});
        break;
    }
    case ReportObject::Kind::Line:
        out.items.push_back({LineItem{QLineF(box.topLeft(), box.bottomRight()), pt(o.lineWidth), style.color}});
        break;
    case ReportObject::Kind::Rect: {
        BoxItem b;
        b.box = box;
        b.fill = style.fill;
        b.lineWidth = pt(o.lineWidth);
        b.lineColor = style.color;
        b.left = b.top = b.right = b.bottom = o.lineWidth > 0;
        out.items.push_back({b});
        break;
    }
    case ReportObject::Kind::CheckBox:
        out.items.push_back(
            {CheckBoxItem{box, m_scope.evaluate(*c.value, o.pos, c.where).toBool(), pt(o.lineWidth), style.color}});
        break;
    case ReportObject::Kind::Barcode:
        out.items.push_back({barcode(o, c, box, style.color)});
        break;
    case ReportObject::Kind::Picture: {
        const QImage image = o.file.isEmpty() ? imageFromField(o, c) : imageFromFile(o, c);
        if (!image.isNull())
            out.items.push_back({ImageItem{box, image, o.keepAspect}});
        break;
    }
    }
}

BarcodeItem BandLayout::barcode(const ReportObject& o, const CompiledObject& c, const QRectF& box, const QColor& color)
{
    const QString data = m_scope.evaluate(*c.value, o.pos, c.where).toText();
    BarcodeSymbol symbol;
    try {
        symbol = encodeBarcode(o.symbology, data, o.qrErrorCorrection);
    } catch (const Error& err) {
        throw reportError(m_model, o.pos, c.where, err.message());
    }
    return {box, symbol.columns, symbol.rows, symbol.twoDimensional, std::move(symbol.bars), color};
}

void BandLayout::finish()
{
    checkClipped(m_unchecked.size());
}

// The oldest `count` texts shaped ahead, which are likely shaped by now.
void BandLayout::checkClipped(size_t count)
{
    TextLayouts& layouts = TextLayouts::shared();
    for (; count > 0; --count) {
        const Unchecked u = std::move(m_unchecked.front());
        m_unchecked.pop_front();
        if (!layouts.fits(u.text))
            reportClipped(*u.object, *u.compiled, u.text);
    }
}

// A text cut at its box is told once per object and preparation, where the
// designer can find it; the page still shows what fits.
void BandLayout::reportClipped(const ReportObject& o, const CompiledObject& c, const TextItem& t)
{
    if (m_reportedClipped.contains(&o))
        return;
    m_reportedClipped.insert(&o);
    QString shown = t.markup ? QString(t.text).remove(QRegularExpression(QStringLiteral("<[^>]*>"))) : t.text;
    shown = shown.simplified();
    if (shown.size() > 60)
        shown = shown.left(60) + QStringLiteral("…");
    qCWarning(lcReport).noquote() << reportError(
                                         m_model, o.pos, c.where,
                                         QStringLiteral("the text does not fit its box and is cut: \"%1\"").arg(shown))
                                         .message();
}

QImage BandLayout::imageFromFile(const ReportObject& o, const CompiledObject& c)
{
    const QString path = QFileInfo(o.file).isAbsolute() ? o.file : QFileInfo(m_model.file).dir().filePath(o.file);
    auto it = m_images.find(path);
    if (it == m_images.end()) {
        QImage image(path);
        if (image.isNull())
            throw reportError(m_model, o.pos, c.where, QStringLiteral("the picture %1 cannot be read").arg(path));
        it = m_images.insert(path, image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return *it;
}

QImage BandLayout::imageFromField(const ReportObject& o, const CompiledObject& c)
{
    const QByteArray bytes = m_scope.evaluate(*c.value, o.pos, c.where).toBytes();
    if (bytes.isEmpty())
        return {};
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        throw reportError(m_model, o.pos, c.where,
                          QStringLiteral("the picture in %1 cannot be read").arg(o.imageExpression));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace jrx::report
