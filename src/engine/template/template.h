#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace jrx::report {

// Where something was written in a template file, for error messages.
struct SourcePos {
    int line = 0;
    int column = 0;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

struct FontSpec {
    QString family = QStringLiteral("Tahoma");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Frame lines of a text object.
struct FrameSpec {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // mm
    QColor color = Qt::black;
    bool any() const { return left || top || right || bottom; }
};

// Attributes of an object worked out each time it prints, as expression
// text; empty when the attribute is fixed (or absent).
struct ObjectConditions {
    QString visible; // printed only when true
    QString color; // text colour, or the colour of lines, frames, ticks and bars
    QString fill;
    QString bold;
};

// One object of a band. Geometry is in millimetres relative to the band's
// top-left corner. Which fields matter depends on the kind.
struct ReportObject {
    enum class Kind { Text, Line, Rect, Picture, CheckBox, Barcode };
    enum class Symbology { Code128, Ean13, QrCode };
    Kind kind = Kind::Text;
    QString name;
    SourcePos pos;
    QRectF geometry;
    bool growWithBand = false; // taller by as much as a stretching neighbour makes its band grow
    ObjectConditions conditions;

    // Text
    QString text; // literal text with expressions in [...]
    FontSpec font;
    QColor color = Qt::black;
    QColor fill; // invalid: transparent
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false; // grows downwards to fit its text
    bool shrink = false; // a smaller font when the text does not fit its box
    bool markup = false; // <b> <i> <u> <s> <sub> <sup> <font color=...> honoured
    QString format; // applied to number and date values of its expressions
    bool thaiDigits = false; // its expressions' values shown in Thai digits
    FrameSpec frame;
    double padding = 0.5; // mm inside the box

    // Line, Rect, CheckBox
    double lineWidth = 0.2; // mm
    QColor lineColor = Qt::black;

    // Picture
    QString file; // relative to the template's folder
    QString imageExpression; // a binary field
    bool keepAspect = true;

    // CheckBox
    QString checkedExpression;

    // Barcode, drawn in lineColor
    Symbology symbology = Symbology::Code128;
    QString barcodeExpression; // what the symbol holds
    QChar qrErrorCorrection = u'M'; // L, M, Q or H
};

struct Band {
    enum class Kind {
        ReportTitle,
        PageHeader,
        PageFooter,
        ReportSummary,
        Data,
        Header,
        Footer,
        GroupHeader,
        GroupFooter
    };
    Kind kind = Kind::Data;
    QString name;
    SourcePos pos;
    double height = 0; // mm
    bool startNewPage = false; // begins on a new page
    bool repeatOnEveryPage = false; // headers: printed again at the top of each new page
    bool printOnFirstPage = true; // page header and footer
    QString visibleExpression; // printed only when true; empty: always
    std::vector<ReportObject> objects;
};

struct GroupDef {
    QString condition; // a new group starts when its value changes
    SourcePos pos;
    std::optional<Band> header, footer;
};

// A master data band (top level) or detail data band (nested): printed once
// per row of its dataset, its details once per row in between.
struct DataBandDef {
    Band band;
    QString dataset;
    bool printIfEmpty = false; // header and footer even without rows
    std::optional<Band> header, footer;
    std::vector<GroupDef> groups; // outermost first
    std::vector<DataBandDef> details;
};

// A name with expression text: a report variable or a query parameter.
struct NamedExpression {
    QString name;
    QString expression;
    SourcePos pos;
};

struct QueryDef {
    using Param = NamedExpression;
    QString name;
    SourcePos pos;
    QStringList sql;
    QString master; // re-run whenever this dataset moves
    std::vector<Param> params;
};

struct PageDef {
    double width = 210, height = 297; // mm, as oriented
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
};

struct ReportModel {
    QString file;
    QString title;
    PageDef page;
    // The document is printed once per caption, one copy after the other,
    // each numbered from page 1; none: once, with an empty caption.
    QStringList copyCaptions;
    std::vector<NamedExpression> variables;
    std::vector<QueryDef> queries;
    std::optional<Band> reportTitle, pageHeader, pageFooter, reportSummary;
    std::vector<DataBandDef> dataBands;
};

// A loaded template. Copies share the same read-only model.
class Template {
public:
    Template(); // the empty report

    // A missing file gives the empty report and no error. A file that is not
    // a template raises jrx::Error "FILE:LINE:COLUMN: reason".
    static Template load(const QString& path);
    static Template fromXml(const QByteArray& xml, const QString& fileName);

    bool isEmpty() const;
    const ReportModel& model() const { return *m_model; }

private:
    explicit Template(std::shared_ptr<const ReportModel> model) : m_model(std::move(model)) { }
    std::shared_ptr<const ReportModel> m_model;
};

} // namespace jrx::report
