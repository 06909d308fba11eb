#pragma once

#include "engine/pdf/pdf_file.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <utility>
#include <vector>

namespace jrx::report {

// The transparency states the pages use, shared by all pages: one per pair
// of stroke and fill opacity (0-255), named "/a" + number in the resources.
class PdfOpacities {
public:
    int name(int stroke, int fill);
    const QMap<std::pair<int, int>, int>& all() const { return m_names; }

private:
    QMap<std::pair<int, int>, int> m_names;
};

// The drawing operators of one page in points from its top-left corner,
// keeping the graphics state they leave, so a colour, width or cap is
// written only when it changes. Text operators go into one text object
// until something else is drawn.
class PdfCanvas {
public:
    PdfCanvas(QSizeF page, PdfOpacities& opacities);

    // The operators so far, text objects closed.
    const QByteArray& finished();

    // For path, painting and picture operators: closes the text object.
    PdfBytes& ops();
    // For text operators: opens a text object when none is open.
    PdfBytes& text()
    {
        if (!m_inText)
            beginText();
        return m_ops;
    }
    // Counts the text objects opened, so a writer knows when a text
    // object's position state started afresh.
    int textObjects() const { return m_textObjects; }

    void setFill(const QColor& color);
    void setStroke(const QColor& color);
    void setLineWidth(double width);
    void setLineCap(int cap); // 0 butt, 2 square

    void rectangle(const QRectF& r);
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void number(double value); // one operand and a blank

    // Drawing until restore() is cut to the rectangle.
    void clip(const QRectF& r);
    void restore();

private:
    struct State {
        QRgb fill = qRgb(0, 0, 0), stroke = qRgb(0, 0, 0);
        int fillAlpha = 255, strokeAlpha = 255;
        double lineWidth = 1;
        int cap = 0;
    };
    void setOpacity(int stroke, int fill);
    // The point's operands and a two-letter operator ("m ", "l\n").
    void point(QPointF p, const char (&op)[3]);
    void beginText();
    void endText();

    PdfBytes m_ops;
    PdfOpacities& m_opacities;
    State m_state;
    std::vector<State> m_saved;
    bool m_inText = false;
    int m_textObjects = 0;
};

} // namespace jrx::report
