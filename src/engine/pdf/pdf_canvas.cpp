#include "engine/pdf/pdf_canvas.h"

namespace jrx::report {

int PdfOpacities::name(int stroke, int fill)
{
    const auto key = std::make_pair(stroke, fill);
    const auto found = m_names.constFind(key);
    if (found != m_names.constEnd())
        return *found;
    const int n = int(m_names.size()) + 1;
    m_names.insert(key, n);
    return n;
}

// A page of a report takes some tens of kilobytes of operators.
constexpr qsizetype kPageRoom = 64 * 1024;

PdfCanvas::PdfCanvas(QSizeF page, PdfOpacities& opacities) : m_ops(kPageRoom), m_opacities(opacities)
{
    // Points from the top-left corner, as the document places its items.
    m_ops += "1 0 0 -1 0 ";
    m_ops.appendNumber(page.height());
    m_ops += " cm\n";
}

namespace {

void appendColor(PdfBytes& ops, QRgb c)
{
    for (const int channel : {qRed(c), qGreen(c), qBlue(c)}) {
        // Four decimals give back the same eight-bit value to every reader:
        // the channel's share of 255 in ten-thousandths, rounded (no channel
        // lies on a half), without trailing zeros.
        const unsigned share = (unsigned(channel) * 20000 + 255) / 510;
        const char written[] = {char('0' + share / 10000),     '.',
                                char('0' + share / 1000 % 10), char('0' + share / 100 % 10),
                                char('0' + share / 10 % 10),   char('0' + share % 10)};
        size_t length = sizeof written;
        while (length > 2 && written[length - 1] == '0')
            --length;
        ops.append(std::string_view(written, length == 2 ? 1 : length));
        ops += ' ';
    }
}

} // namespace

void PdfCanvas::setOpacity(int stroke, int fill)
{
    if (stroke == m_state.strokeAlpha && fill == m_state.fillAlpha)
        return;
    m_state.strokeAlpha = stroke;
    m_state.fillAlpha = fill;
    m_ops += "/a" + QByteArray::number(m_opacities.name(stroke, fill)) + " gs\n";
}

void PdfCanvas::setFill(const QColor& color)
{
    setOpacity(m_state.strokeAlpha, color.alpha());
    const QRgb rgb = color.rgb() | 0xff000000;
    if (rgb == m_state.fill)
        return;
    m_state.fill = rgb;
    appendColor(m_ops, rgb);
    m_ops += "rg\n";
}

void PdfCanvas::setStroke(const QColor& color)
{
    setOpacity(color.alpha(), m_state.fillAlpha);
    const QRgb rgb = color.rgb() | 0xff000000;
    if (rgb == m_state.stroke)
        return;
    m_state.stroke = rgb;
    appendColor(m_ops, rgb);
    m_ops += "RG\n";
}

void PdfCanvas::setLineWidth(double width)
{
    if (width == m_state.lineWidth)
        return;
    m_state.lineWidth = width;
    number(width);
    m_ops += "w\n";
}

void PdfCanvas::setLineCap(int cap)
{
    if (cap == m_state.cap)
        return;
    m_state.cap = cap;
    m_ops += QByteArray::number(cap) + " J\n";
}

void PdfCanvas::endText()
{
    if (!m_inText)
        return;
    m_ops += "ET\n";
    m_inText = false;
}

const QByteArray& PdfCanvas::finished()
{
    endText();
    return m_ops.bytes();
}

PdfBytes& PdfCanvas::ops()
{
    endText();
    return m_ops;
}

void PdfCanvas::beginText()
{
    m_ops += "BT\n";
    m_inText = true;
    ++m_textObjects;
}

void PdfCanvas::number(double value)
{
    char* to = writeNumber(m_ops.room(kNumberRoom + 1), value);
    *to++ = ' ';
    m_ops.wrote(to);
}

void PdfCanvas::point(QPointF p, const char (&op)[3])
{
    // A table's frames take thousands of these: written in place at once.
    char* to = m_ops.room(2 * (kNumberRoom + 1) + 2);
    to = writeNumber(to, p.x());
    *to++ = ' ';
    to = writeNumber(to, p.y());
    *to++ = ' ';
    *to++ = op[0];
    *to++ = op[1];
    m_ops.wrote(to);
}

void PdfCanvas::rectangle(const QRectF& r)
{
    endText();
    number(r.x());
    number(r.y());
    number(r.width());
    number(r.height());
    m_ops += "re\n";
}

void PdfCanvas::moveTo(QPointF p)
{
    endText();
    point(p, "m ");
}

void PdfCanvas::lineTo(QPointF p)
{
    point(p, "l\n");
}

void PdfCanvas::clip(const QRectF& r)
{
    endText();
    m_ops += "q ";
    m_saved.push_back(m_state);
    rectangle(r);
    m_ops += "W n\n";
}

void PdfCanvas::restore()
{
    endText();
    m_ops += "Q\n";
    // What was set inside ends with it.
    m_state = m_saved.back();
    m_saved.pop_back();
}

} // namespace jrx::report
