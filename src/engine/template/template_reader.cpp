#include "engine/template/template.h"

#include "services/base/error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

namespace jrx::report {
namespace {

const QString kVersion = QStringLiteral("1");

// Reads one template file. Every element and attribute is known; anything
// else is an error, so a mistyped attribute never silently does nothing.
class TemplateReader {
public:
    TemplateReader(const QByteArray& xml, const QString& fileName) : m_xml(xml), m_file(fileName) { }

    ReportModel read()
    {
        ReportModel model;
        model.file = m_file;
        if (!m_xml.readNextStartElement())
            fail(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("the file holds no template"));
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("the root element must be <report>, not <%1>").arg(m_xml.name()));
        Attributes a = attributes();
        if (a.text("version") != kVersion)
            fail(QStringLiteral("unsupported template version \"%1\" (this engine reads version %2)")
                     .arg(a.text("version"), kVersion));
        if (a.text("units", QStringLiteral("mm")) != QLatin1String("mm"))
            fail(QStringLiteral("units must be \"mm\""));
        model.title = a.text("title");
        a.finish();
        while (nextChild()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("page"))
                readPage(model.page);
            else if (n == QLatin1String("variables"))
                readVariables(model.variables);
            else if (n == QLatin1String("copies"))
                readCopies(model.copyCaptions);
            else if (n == QLatin1String("queries"))
                readQueries(model.queries);
            else if (n == QLatin1String("reportTitle"))
                readSingleBand(model.reportTitle, Band::Kind::ReportTitle);
            else if (n == QLatin1String("pageHeader"))
                readSingleBand(model.pageHeader, Band::Kind::PageHeader);
            else if (n == QLatin1String("pageFooter"))
                readSingleBand(model.pageFooter, Band::Kind::PageFooter);
            else if (n == QLatin1String("reportSummary"))
                readSingleBand(model.reportSummary, Band::Kind::ReportSummary);
            else if (n == QLatin1String("masterData"))
                model.dataBands.push_back(readDataBand());
            else
                unexpected();
        }
        // Anything after the root element (a second root, stray text) is an error too.
        while (!m_xml.atEnd() && !m_xml.hasError())
            m_xml.readNext();
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return model;
    }

private:
    class Attributes {
    public:
        Attributes(TemplateReader& r) : m_r(r), m_attrs(r.m_xml.attributes()) { }

        bool has(const char* name) const
        {
            return m_attrs.hasAttribute(QLatin1String(name)) && !m_computed.contains(QLatin1String(name));
        }
        // An attribute written "[expression]" is worked out each time its
        // object or band prints: its expression text, or empty when it is
        // fixed. The fixed readers then see it as absent.
        QString computed(const char* name)
        {
            const QString t = m_attrs.value(QLatin1String(name)).toString().trimmed();
            if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
                return {};
            m_used.insert(QLatin1String(name));
            m_computed.insert(QLatin1String(name));
            return t.mid(1, t.size() - 2);
        }
        // visible="[condition]", "true" or "false": expression text, empty for always.
        QString visibility()
        {
            const QString condition = computed("visible");
            if (!condition.isEmpty())
                return condition;
            return flag("visible", true) ? QString() : QStringLiteral("False");
        }
        QString text(const char* name, const QString& fallback = {})
        {
            m_used.insert(QLatin1String(name));
            return has(name) ? m_attrs.value(QLatin1String(name)).toString() : fallback;
        }
        double number(const char* name, double fallback, double min = 0, double max = 10000)
        {
            if (!has(name)) {
                m_used.insert(QLatin1String(name));
                return fallback;
            }
            bool ok = false;
            const QString t = text(name);
            const double v = t.toDouble(&ok);
            if (!ok || v < min || v > max)
                m_r.fail(QStringLiteral("attribute %1 must be a number from %2 to %3, not \"%4\"")
                             .arg(QLatin1String(name))
                             .arg(min)
                             .arg(max)
                             .arg(t));
            return v;
        }
        bool flag(const char* name, bool fallback)
        {
            if (!has(name)) {
                m_used.insert(QLatin1String(name));
                return fallback;
            }
            const QString t = text(name);
            if (t != QLatin1String("true") && t != QLatin1String("false"))
                m_r.fail(QStringLiteral("attribute %1 must be true or false, not \"%2\"").arg(QLatin1String(name), t));
            return t == QLatin1String("true");
        }
        QColor color(const char* name, const QColor& fallback)
        {
            if (!has(name)) {
                m_used.insert(QLatin1String(name));
                return fallback;
            }
            const QString t = text(name);
            if (t == QLatin1String("none"))
                return QColor();
            const QColor c = QColor::fromString(t);
            if (!c.isValid())
                m_r.fail(QStringLiteral("attribute %1 is not a colour: \"%2\"").arg(QLatin1String(name), t));
            return c;
        }
        template <typename E>
        E choice(const char* name, E fallback, std::initializer_list<std::pair<const char*, E>> options)
        {
            if (!has(name)) {
                m_used.insert(QLatin1String(name));
                return fallback;
            }
            const QString t = text(name);
            QStringList names;
            for (const auto& [option, value] : options) {
                if (t == QLatin1String(option))
                    return value;
                names << QLatin1String(option);
            }
            m_r.fail(QStringLiteral("attribute %1 must be one of %2, not \"%3\"")
                         .arg(QLatin1String(name), names.join(QStringLiteral(", ")), t));
        }
        void finish()
        {
            for (const QXmlStreamAttribute& a : m_attrs)
                if (!m_used.contains(a.name().toString()))
                    m_r.fail(QStringLiteral("<%1> has no attribute %2").arg(m_r.m_xml.name(), a.name()));
        }

    private:
        TemplateReader& m_r;
        QXmlStreamAttributes m_attrs;
        QSet<QString> m_used;
        QSet<QString> m_computed;
    };

    [[noreturn]] void fail(const QString& reason)
    {
        throw Error(
            QStringLiteral("%1:%2:%3: %4").arg(m_file).arg(m_xml.lineNumber()).arg(m_xml.columnNumber()).arg(reason));
    }
    [[noreturn]] void unexpected() { fail(QStringLiteral("unexpected element <%1>").arg(m_xml.name())); }

    SourcePos pos() const { return {int(m_xml.lineNumber()), int(m_xml.columnNumber())}; }
    Attributes attributes() { return Attributes(*this); }

    // The next child element of the current one; false at its end. Text
    // other than white space between elements is an error.
    bool nextChild()
    {
        for (;;) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                fail(QStringLiteral("unexpected text \"%1\"").arg(m_xml.text().toString().trimmed().left(40)));
            if (m_xml.hasError())
                fail(m_xml.errorString());
            if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid)
                fail(QStringLiteral("unexpected end of file"));
        }
    }
    void noChildren()
    {
        if (nextChild())
            unexpected();
    }
    QString elementText()
    {
        const QString t = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return t;
    }

    void readPage(PageDef& page)
    {
        Attributes a = attributes();
        page.width = a.number("width", 210, 10, 2000);
        page.height = a.number("height", 297, 10, 2000);
        // Without an orientation the page is as its sides are written (297 by
        // 210 lies across); with one, the sides are put in its order.
        if (a.has("orientation")) {
            const bool landscape = a.choice("orientation", false, {{"portrait", false}, {"landscape", true}});
            if (landscape != (page.width > page.height))
                std::swap(page.width, page.height);
        }
        page.marginLeft = a.number("marginLeft", 10, 0, 500);
        page.marginTop = a.number("marginTop", 10, 0, 500);
        page.marginRight = a.number("marginRight", 10, 0, 500);
        page.marginBottom = a.number("marginBottom", 10, 0, 500);
        a.finish();
        if (page.marginLeft + page.marginRight >= page.width || page.marginTop + page.marginBottom >= page.height)
            fail(QStringLiteral("the margins leave no room on the page"));
        noChildren();
    }

    void readCopies(QStringList& captions)
    {
        if (!captions.isEmpty())
            fail(QStringLiteral("<copies> may appear only once"));
        attributes().finish();
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("copy"))
                unexpected();
            Attributes a = attributes();
            captions << a.text("caption");
            a.finish();
            noChildren();
        }
        if (captions.isEmpty())
            fail(QStringLiteral("<copies> needs at least one <copy>"));
    }

    void readVariables(std::vector<NamedExpression>& out)
    {
        attributes().finish();
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("variable"))
                unexpected();
            out.push_back(readNamedExpression());
        }
    }

    // <variable name="..." value="..."/> and <param name="..." value="..."/>
    NamedExpression readNamedExpression()
    {
        NamedExpression e;
        e.pos = pos();
        Attributes a = attributes();
        e.name = requiredName(a);
        e.expression = a.text("value");
        a.finish();
        noChildren();
        return e;
    }

    QString requiredName(Attributes& a)
    {
        const QString name = a.text("name").trimmed();
        if (name.isEmpty())
            fail(QStringLiteral("<%1> needs a name").arg(m_xml.name()));
        return name;
    }

    void readQueries(std::vector<QueryDef>& out)
    {
        attributes().finish();
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("query"))
                unexpected();
            QueryDef q;
            q.pos = pos();
            Attributes a = attributes();
            q.name = requiredName(a);
            q.master = a.text("master");
            a.finish();
            while (nextChild()) {
                if (m_xml.name() == QLatin1String("sql")) {
                    attributes().finish();
                    for (const QString& line : elementText().split(u'\n')) {
                        if (!line.trimmed().isEmpty())
                            q.sql << line.trimmed();
                    }
                } else if (m_xml.name() == QLatin1String("param")) {
                    q.params.push_back(readNamedExpression());
                } else {
                    unexpected();
                }
            }
            if (q.sql.isEmpty())
                fail(QStringLiteral("query %1 has no <sql>").arg(q.name));
            out.push_back(q);
        }
    }

    void readSingleBand(std::optional<Band>& slot, Band::Kind kind)
    {
        if (slot)
            fail(QStringLiteral("<%1> may appear only once here").arg(m_xml.name()));
        slot = Band();
        slot->kind = kind;
        slot->pos = pos();
        Attributes a = attributes();
        readBandAttributes(a, *slot);
        a.finish();
        while (nextChild())
            readObjectOrFail(*slot);
    }

    void readBandAttributes(Attributes& a, Band& band)
    {
        band.name = a.text("name", m_xml.name().toString());
        band.visibleExpression = a.visibility();
        band.height = a.number("height", 0, 0, 2000);
        if (band.kind == Band::Kind::PageHeader || band.kind == Band::Kind::PageFooter)
            band.printOnFirstPage = a.flag("printOnFirstPage", true);
        if (band.kind == Band::Kind::Header || band.kind == Band::Kind::GroupHeader)
            band.repeatOnEveryPage = a.flag("repeat", false);
        if (band.kind == Band::Kind::Data || band.kind == Band::Kind::GroupHeader ||
            band.kind == Band::Kind::ReportSummary)
            band.startNewPage = a.flag("startNewPage", false);
    }

    // Detail bands nest; a bound keeps a pathological file from exhausting
    // the stack here and when the report runs.
    static constexpr int kMaxDataNesting = 16;

    DataBandDef readDataBand(int level = 1)
    {
        if (level > kMaxDataNesting)
            fail(QStringLiteral("data bands nest more than %1 deep").arg(kMaxDataNesting));
        DataBandDef d;
        d.band.kind = Band::Kind::Data;
        d.band.pos = pos();
        Attributes a = attributes();
        readBandAttributes(a, d.band);
        d.band.name = requiredName(a);
        d.dataset = a.text("dataset").trimmed();
        if (d.dataset.isEmpty())
            fail(QStringLiteral("<%1> needs a dataset").arg(m_xml.name()));
        d.printIfEmpty = a.flag("printIfEmpty", false);
        a.finish();
        while (nextChild()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("header"))
                readSingleBand(d.header, Band::Kind::Header);
            else if (n == QLatin1String("footer"))
                readSingleBand(d.footer, Band::Kind::Footer);
            else if (n == QLatin1String("group"))
                d.groups.push_back(readGroup());
            else if (n == QLatin1String("detailData"))
                d.details.push_back(readDataBand(level + 1));
            else
                readObjectOrFail(d.band);
        }
        return d;
    }

    GroupDef readGroup()
    {
        GroupDef g;
        g.pos = pos();
        Attributes a = attributes();
        g.condition = a.text("condition");
        if (g.condition.trimmed().isEmpty())
            fail(QStringLiteral("<group> needs a condition"));
        a.finish();
        while (nextChild()) {
            if (m_xml.name() == QLatin1String("groupHeader"))
                readSingleBand(g.header, Band::Kind::GroupHeader);
            else if (m_xml.name() == QLatin1String("groupFooter"))
                readSingleBand(g.footer, Band::Kind::GroupFooter);
            else
                unexpected();
        }
        return g;
    }

    void readObjectOrFail(Band& band)
    {
        static const QHash<QString, ReportObject::Kind> kinds = {
            {QStringLiteral("text"), ReportObject::Kind::Text},
            {QStringLiteral("line"), ReportObject::Kind::Line},
            {QStringLiteral("rect"), ReportObject::Kind::Rect},
            {QStringLiteral("picture"), ReportObject::Kind::Picture},
            {QStringLiteral("checkBox"), ReportObject::Kind::CheckBox},
            {QStringLiteral("barcode"), ReportObject::Kind::Barcode}};
        const auto it = kinds.constFind(m_xml.name().toString());
        if (it == kinds.constEnd())
            unexpected();
        ReportObject o;
        o.kind = *it;
        o.pos = pos();
        Attributes a = attributes();
        o.name = a.text("name", QStringLiteral("%1 at line %2").arg(m_xml.name()).arg(o.pos.line));
        o.geometry = QRectF(a.number("x", 0, -1000, 2000), a.number("y", 0, -1000, 2000),
                            a.number("width", 0, -2000, 2000), a.number("height", 0, -2000, 2000));
        o.growWithBand = a.flag("growWithBand", false);
        o.conditions.visible = a.visibility();
        if (o.kind != ReportObject::Kind::Picture)
            o.conditions.color = a.computed("color");
        if (o.kind == ReportObject::Kind::Text || o.kind == ReportObject::Kind::Rect)
            o.conditions.fill = a.computed("fill");
        if (o.kind == ReportObject::Kind::Text)
            o.conditions.bold = a.computed("bold");
        if (o.kind != ReportObject::Kind::Line && (o.geometry.width() < 0 || o.geometry.height() < 0))
            fail(QStringLiteral("width and height must not be negative"));
        switch (o.kind) {
        case ReportObject::Kind::Text:
            readText(a, o);
            break;
        case ReportObject::Kind::Line:
        case ReportObject::Kind::Rect:
        case ReportObject::Kind::CheckBox:
            o.lineWidth = a.number("lineWidth", 0.2, 0, 50);
            o.lineColor = a.color("color", Qt::black);
            if (o.kind == ReportObject::Kind::Rect)
                o.fill = a.color("fill", QColor());
            if (o.kind == ReportObject::Kind::CheckBox)
                o.checkedExpression = a.text("checked", QStringLiteral("False"));
            break;
        case ReportObject::Kind::Barcode:
            o.symbology = a.choice("type", ReportObject::Symbology::Code128,
                                   {{"code128", ReportObject::Symbology::Code128},
                                    {"ean13", ReportObject::Symbology::Ean13},
                                    {"qr", ReportObject::Symbology::QrCode}});
            o.barcodeExpression = a.text("value");
            if (o.barcodeExpression.trimmed().isEmpty())
                fail(QStringLiteral("<barcode> needs a value"));
            o.qrErrorCorrection =
                a.choice("errorCorrection", QChar(u'M'),
                         {{"L", QChar(u'L')}, {"M", QChar(u'M')}, {"Q", QChar(u'Q')}, {"H", QChar(u'H')}});
            o.lineColor = a.color("color", Qt::black);
            break;
        case ReportObject::Kind::Picture:
            o.file = a.text("file");
            o.imageExpression = a.text("field");
            o.keepAspect = a.flag("keepAspect", true);
            if (o.file.isEmpty() == o.imageExpression.isEmpty())
                fail(QStringLiteral("<picture> needs either file or field"));
            break;
        }
        a.finish();
        if (o.kind == ReportObject::Kind::Text)
            o.text = elementText();
        else
            noChildren();
        band.objects.push_back(std::move(o));
    }

    void readText(Attributes& a, ReportObject& o)
    {
        o.font.family = a.text("font", o.font.family);
        o.font.size = a.number("size", o.font.size, 1, 500);
        o.font.bold = a.flag("bold", false);
        o.font.italic = a.flag("italic", false);
        o.font.underline = a.flag("underline", false);
        o.color = a.color("color", Qt::black);
        o.fill = a.color("fill", QColor());
        o.hAlign = a.choice("align", HAlign::Left,
                            {{"left", HAlign::Left},
                             {"center", HAlign::Center},
                             {"right", HAlign::Right},
                             {"justify", HAlign::Justify}});
        o.vAlign = a.choice("valign", VAlign::Top,
                            {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}});
        o.wordWrap = a.flag("wrap", true);
        o.stretch = a.flag("stretch", false);
        o.shrink = a.flag("shrink", false);
        if (o.stretch && o.shrink)
            fail(QStringLiteral("a text either stretches or shrinks, not both"));
        o.markup = a.flag("markup", false);
        o.format = a.text("format");
        o.thaiDigits = a.flag("thaiDigits", false);
        o.padding = a.number("padding", 0.5, 0, 50);
        const QString frame = a.text("frame", QStringLiteral("none"));
        for (const QString& side : frame.split(u' ', Qt::SkipEmptyParts)) {
            if (side == QLatin1String("all"))
                o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
            else if (side == QLatin1String("left"))
                o.frame.left = true;
            else if (side == QLatin1String("top"))
                o.frame.top = true;
            else if (side == QLatin1String("right"))
                o.frame.right = true;
            else if (side == QLatin1String("bottom"))
                o.frame.bottom = true;
            else if (side != QLatin1String("none"))
                fail(QStringLiteral("attribute frame takes all, none, left, top, right and bottom, not \"%1\"")
                         .arg(side));
        }
        o.frame.width = a.number("frameWidth", 0.2, 0, 50);
        o.frame.color = a.color("frameColor", Qt::black);
    }

    QXmlStreamReader m_xml;
    QString m_file;
};

} // namespace

Template::Template() : m_model(std::make_shared<ReportModel>())
{
}

bool Template::isEmpty() const
{
    const ReportModel& m = *m_model;
    return !m.reportTitle && !m.pageHeader && !m.pageFooter && !m.reportSummary && m.dataBands.empty();
}

Template Template::fromXml(const QByteArray& xml, const QString& fileName)
{
    return Template(std::make_shared<ReportModel>(TemplateReader(xml, fileName).read()));
}

Template Template::load(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return Template();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    return fromXml(file.readAll(), path);
}

} // namespace jrx::report
