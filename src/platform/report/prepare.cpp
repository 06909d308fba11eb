#include "platform/report/prepare.h"

#include "platform/base/logging.h"
#include "platform/base/number_text.h"
#include "platform/report/band_split.h"
#include "platform/report/barcode.h"
#include "platform/report/compiled_template.h"
#include "platform/report/dataset.h"
#include "platform/report/date_format.h"
#include "platform/report/names.h"
#include "platform/report/report_query.h"
#include "platform/report/text_layout.h"
#include "platform/report/thai_digits.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace jrx::report {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kSmallestShrunkFont = 4; // points

// Stands in for the page count until the last page is known. A figure space:
// as wide as a digit, and laid out in the text's own face, where a letter no
// face has would make Pango open every fallback face of the font looking for it.
const QString kTotalPagesMark = QString(QChar(0x2007));

double pt(double mm)
{
    return mm * kPointsPerMm;
}

QRectF ptRect(const QRectF& mm)
{
    return {pt(mm.x()), pt(mm.y()), pt(mm.width()), pt(mm.height())};
}

QString formatValue(const Value& v, const QString& format)
{
    if (!format.isEmpty() && v.isNumber())
        return formatFloat(format, v.toFloat());
    if (!format.isEmpty() && v.kind() == Value::Kind::DateTime)
        return formatDateTime(format, v.toDateTime());
    return v.toText();
}

QVariant toDeclaredType(const Value& v, const QString& type)
{
    if (type == QLatin1String("REAL") || type == QLatin1String("DOUBLE") || type == QLatin1String("EXTENDED") ||
        type == QLatin1String("CURRENCY") || type == QLatin1String("SINGLE"))
        return v.toFloat();
    if (type == QLatin1String("INTEGER") || type == QLatin1String("BYTE") || type == QLatin1String("WORD") ||
        type == QLatin1String("LONGINT") || type == QLatin1String("INT64") || type == QLatin1String("CARDINAL"))
        return qlonglong(v.toInteger());
    if (type == QLatin1String("BOOLEAN"))
        return v.toBool();
    if (type == QLatin1String("TDATETIME") || type == QLatin1String("TDATE"))
        return Value(v.toDateTime()).toVariant();
    if (type == QLatin1String("STRING") || type == QLatin1String("WIDESTRING") || type == QLatin1String("CHAR"))
        return v.toText();
    return v.toVariant();
}

struct Accumulator {
    const AggregateUse* use = nullptr;
    double sum = 0;
    qint64 count = 0;
    double min = 0, max = 0;

    void reset() { sum = 0, count = 0, min = 0, max = 0; }
    void add(double v)
    {
        min = count == 0 ? v : std::min(min, v);
        max = count == 0 ? v : std::max(max, v);
        sum += v;
        ++count;
    }
    Value result() const
    {
        switch (use->kind) {
        case AggregateKind::Count:
            return count;
        case AggregateKind::Avg:
            return count ? sum / double(count) : 0.0;
        case AggregateKind::Min:
            return min;
        case AggregateKind::Max:
            return max;
        case AggregateKind::Sum:
            break;
        }
        return sum;
    }
};

// Which copy of the document is being prepared.
struct CopyOf {
    int number = 1;
    QString caption;
};

class Preparer : public EvalScope {
    struct NamedQuery {
        const QueryDef* def;
        std::unique_ptr<ReportQuery> query;
    };

public:
    Preparer(const ReportModel& model, const ReportContext& context, CopyOf copy)
        : m_model(model), m_context(context), m_copy(std::move(copy))
    {
    }

    Document run()
    {
        openDatasets();
        m_compiled = CompiledTemplate::compile(m_model, m_context, datasetNames());
        for (const AggregateUse& use : m_compiled.aggregates)
            m_accumulators.push_back({&use});
        for (Accumulator& a : m_accumulators)
            m_countedBy[a.use->counted].push_back(&a);
        runTopQueries();
        m_doc.title = evaluateParts(m_compiled.title, QString(), false, {});
        if (m_doc.title.isEmpty())
            m_doc.title = QFileInfo(m_model.file).completeBaseName();

        startPage();
        if (m_model.reportTitle)
            printBand(*m_model.reportTitle);
        for (const DataBandDef& d : m_model.dataBands)
            runData(d);
        if (m_model.reportSummary) {
            if (m_model.reportSummary->startNewPage)
                newPageIfUsed();
            printBand(*m_model.reportSummary);
        }
        endPage();
        fillTotalPages();
        return std::move(m_doc);
    }

    // EvalScope
    Value field(const ExprNode& n) override
    {
        Dataset* ds = m_datasets.value(upperName(n.name));
        if (!ds->hasField(n.field))
            throw Error(QStringLiteral("dataset %1 has no field \"%2\"").arg(n.name, n.field));
        return Value::fromVariant(ds->value(n.field));
    }

    Value variable(const ExprNode& n) override
    {
        if (m_evaluatingVariables.contains(n.name))
            throw Error(QStringLiteral("variable %1 refers to itself").arg(n.name));
        m_evaluatingVariables.append(n.name);
        struct Pop {
            QStringList& list;
            ~Pop() { list.removeLast(); }
        } pop{m_evaluatingVariables};
        try {
            return m_compiled.variables.value(n.name).evaluate(*this);
        } catch (const Error& e) {
            throw Error(QStringLiteral("%1: %2").arg(m_compiled.variableWhere.value(n.name), e.message()));
        }
    }

    Value system(const ExprNode& n) override
    {
        switch (n.system) {
        case SystemValue::Line:
            return qint64(m_lines.empty() ? 0 : m_lines.back());
        case SystemValue::Page:
            return qint64(m_pageNo);
        case SystemValue::TotalPages:
            return kTotalPagesMark;
        case SystemValue::Date:
            return TDateTime::now().dateOnly();
        case SystemValue::Copy:
            return qint64(m_copy.number);
        case SystemValue::CopyCaption:
            return m_copy.caption;
        case SystemValue::Time: {
            const TDateTime now = TDateTime::now();
            return TDateTime(now.value() - now.dateOnly().value());
        }
        }
        return {};
    }

    Value hostCall(const ExprNode& n, const std::vector<Value>& args) override
    {
        const ReportContext::Function* f = m_context.function(n.name);
        if (!m_context.callback())
            throw Error(QStringLiteral("function %1 has no one to answer it").arg(f->name));
        QVariantList converted;
        for (size_t i = 0; i < args.size(); ++i)
            converted << toDeclaredType(args[i], f->parameters[int(i)].type);
        return Value::fromVariant(m_context.callback()(n.name, converted));
    }

    Value aggregate(const ExprNode& n) override
    {
        for (const Accumulator& a : m_accumulators)
            if (a.use->node == &n)
                return a.result();
        return {};
    }

private:
    // ---- data ----

    QSet<QString> datasetNames() const
    {
        QSet<QString> names;
        for (auto it = m_datasets.cbegin(); it != m_datasets.cend(); ++it)
            names.insert(it.key());
        return names;
    }

    // The host's datasets, then the template's queries, which win over a host
    // dataset of the same name.
    void openDatasets()
    {
        m_datasets = m_context.datasets();
        for (const QueryDef& q : m_model.queries) {
            if (!m_context.connection())
                throw reportError(m_model, q.pos, QStringLiteral("query ") + q.name,
                                  QStringLiteral("no database connection was given for the report's queries"));
            m_queries.push_back({&q, std::make_unique<ReportQuery>(q, *m_context.connection())});
            m_datasets.insert(upperName(q.name), &m_queries.back().query->dataset());
        }
    }

    void runTopQueries()
    {
        for (const NamedQuery& q : m_queries)
            if (q.def->master.isEmpty())
                runQuery(q);
    }

    void runQuery(const NamedQuery& q)
    {
        std::vector<std::pair<QString, Value>> params;
        for (const QueryDef::Param& p : q.def->params)
            params.emplace_back(p.name,
                                evaluate(m_compiled.params.value(&p), p.pos,
                                         QStringLiteral("query %1, parameter %2").arg(q.def->name, p.name)));
        try {
            q.query->run(params);
        } catch (const Error& e) {
            throw reportError(m_model, q.def->pos, QStringLiteral("query ") + q.def->name, e.message());
        }
        q.query->dataset().first();
        masterMoved(q.def->name);
    }

    // Detail queries follow their master's current row.
    void masterMoved(const QString& master)
    {
        for (const NamedQuery& q : m_queries)
            if (!q.def->master.isEmpty() && q.def->master.compare(master, Qt::CaseInsensitive) == 0)
                runQuery(q);
    }

    Dataset* datasetOf(const DataBandDef& d) { return m_datasets.value(upperName(d.dataset)); }

    // ---- evaluation ----

    Value evaluate(const Expression& e, SourcePos pos, const QString& where)
    {
        try {
            return e.evaluate(*this);
        } catch (const ExpressionError& err) {
            throw reportError(
                m_model, pos, where,
                QStringLiteral("%1 at character %2 of \"%3\"").arg(err.message()).arg(err.offset() + 1).arg(e.text()));
        } catch (const Error& err) {
            throw reportError(m_model, pos, where, err.message());
        }
    }

    QString evaluateParts(const std::vector<TextPart>& parts, const QString& format, bool markup, SourcePos pos,
                          const QString& where = QStringLiteral("report title"), bool thaiDigits = false)
    {
        QString out;
        for (const TextPart& p : parts) {
            out += p.literal;
            if (p.expression) {
                const Value value = evaluate(*p.expression, pos, where);
                QString shown;
                try {
                    shown = formatValue(value, format);
                } catch (const Error& err) {
                    throw reportError(m_model, pos, where, err.message());
                }
                if (thaiDigits)
                    shown = withThaiDigits(shown);
                out += markup ? shown.toHtmlEscaped() : shown;
            }
        }
        return out;
    }

    // ---- data bands ----

    void runData(const DataBandDef& d)
    {
        Dataset* ds = datasetOf(d);
        ds->first();
        if (ds->eof() && !d.printIfEmpty)
            return;
        m_lines.push_back(0);
        resetAggregates([&](const AggregateUse& u) { return u.scope == AggregateScope::Band && u.resetBand == &d; });
        if (d.header)
            printBand(*d.header);
        // Running (and so repeated on new pages) only once its header is out,
        // or a header that moves to the next page would come twice.
        m_running.push_back(&d);
        std::vector<Value> groupValues(d.groups.size());
        std::vector<bool> groupOpen(d.groups.size(), false);
        while (!ds->eof()) {
            const int row = ds->recNo();
            ++m_lines.back();
            masterMoved(d.dataset);
            openGroups(d, groupValues, groupOpen);
            // Counted once its page is known: the page it leaves must not.
            if (d.band.startNewPage && m_lines.back() > 1)
                newPageIfUsed();
            accumulate(d);
            printBand(d.band, &d);
            for (const DataBandDef& detail : d.details)
                runData(detail);
            // A group ends when the next row's value differs; its footer is
            // printed while the last row of the group is still current.
            ds->moveTo(row + 1);
            const size_t changed = ds->eof() ? 0 : firstChangedGroup(d, groupValues);
            ds->moveTo(row);
            closeGroups(d, groupOpen, changed);
            ds->moveTo(row + 1);
        }
        if (ds->rowCount() > 0)
            ds->moveTo(ds->rowCount() - 1);
        if (d.footer)
            printBand(*d.footer);
        m_running.pop_back();
        m_lines.pop_back();
    }

    Value groupValue(const GroupDef& g)
    {
        return evaluate(m_compiled.groups.value(&g), g.pos, QStringLiteral("group"));
    }

    static bool sameGroup(const Value& a, const Value& b) { return a.kind() == b.kind() && a.toText() == b.toText(); }

    size_t firstChangedGroup(const DataBandDef& d, const std::vector<Value>& values)
    {
        for (size_t i = 0; i < d.groups.size(); ++i)
            if (!sameGroup(groupValue(d.groups[i]), values[i]))
                return i;
        return d.groups.size();
    }

    void openGroups(const DataBandDef& d, std::vector<Value>& values, std::vector<bool>& open)
    {
        for (size_t i = 0; i < d.groups.size(); ++i) {
            if (open[i])
                continue;
            const GroupDef& g = d.groups[i];
            values[i] = groupValue(g);
            open[i] = true;
            resetAggregates(
                [&](const AggregateUse& u) { return u.scope == AggregateScope::Group && u.resetGroup == &g; });
            if (g.header) {
                if (g.header->startNewPage && m_lines.back() > 1)
                    newPageIfUsed();
                printBand(*g.header);
            }
            m_openGroups.push_back(&g); // repeated from the next page on
        }
    }

    void closeGroups(const DataBandDef& d, std::vector<bool>& open, size_t from)
    {
        for (size_t i = d.groups.size(); i-- > from;) {
            if (!open[i])
                continue;
            if (d.groups[i].footer)
                printBand(*d.groups[i].footer);
            open[i] = false;
            m_openGroups.erase(std::remove(m_openGroups.begin(), m_openGroups.end(), &d.groups[i]), m_openGroups.end());
        }
    }

    // ---- aggregates ----

    template <typename Pred>
    void resetAggregates(Pred pred)
    {
        for (Accumulator& a : m_accumulators)
            if (pred(*a.use))
                a.reset();
    }

    // Counts the current row of d in every total over d. What the totals
    // were before is kept until the next row, for takeBackRow().
    void accumulate(const DataBandDef& d)
    {
        m_totalsBeforeRow.clear();
        const auto it = m_countedBy.constFind(&d);
        if (it == m_countedBy.constEnd())
            return;
        for (Accumulator* a : *it) {
            m_totalsBeforeRow.emplace_back(a, *a);
            if (a->use->kind == AggregateKind::Count) {
                a->add(0);
                continue;
            }
            try {
                a->add(evaluateNode(*a->use->node->args[0], *this).toFloat());
            } catch (const Error& err) {
                throw reportError(m_model, d.band.pos, QStringLiteral("aggregate over band ") + d.band.name,
                                  err.message());
            }
        }
    }

    // The row last counted moves to the next page: the page it leaves (its
    // footer, and the header of the next page carrying its totals forward)
    // shows exactly the rows printed on it and before it.
    void takeBackRow()
    {
        for (const auto& [accumulator, before] : m_totalsBeforeRow)
            *accumulator = before;
    }

    // ---- pages ----

    double pageBottom() const
    {
        const double footer = footerPrints() ? pt(m_model.pageFooter->height) : 0;
        return pt(m_model.page.height - m_model.page.marginBottom) - footer;
    }
    bool footerPrints() const { return m_model.pageFooter && (m_pageNo > 1 || m_model.pageFooter->printOnFirstPage); }

    void startPage()
    {
        ++m_pageNo;
        m_doc.pages.emplace_back();
        m_doc.pages.back().size = QSizeF(pt(m_model.page.width), pt(m_model.page.height));
        m_y = pt(m_model.page.marginTop);
        resetAggregates([](const AggregateUse& u) { return u.scope == AggregateScope::Page; });
        if (m_model.pageHeader && (m_pageNo > 1 || m_model.pageHeader->printOnFirstPage))
            place(layoutBand(*m_model.pageHeader));
        m_bodyTop = m_y;
        m_freshTop = m_y;
        if (m_pageNo == 1)
            return;
        // Headers marked to repeat come back on every page, outermost first.
        for (const DataBandDef* d : m_running) {
            if (d->header && d->header->repeatOnEveryPage)
                place(layoutBand(*d->header));
            for (const GroupDef& g : d->groups)
                if (g.header && g.header->repeatOnEveryPage &&
                    std::find(m_openGroups.begin(), m_openGroups.end(), &g) != m_openGroups.end())
                    place(layoutBand(*g.header));
        }
        m_freshTop = m_y;
    }

    void endPage()
    {
        if (footerPrints()) {
            m_y = pt(m_model.page.height - m_model.page.marginBottom - m_model.pageFooter->height);
            place(layoutBand(*m_model.pageFooter));
        }
        if (m_context.progress())
            m_context.progress()(m_pageNo);
    }

    void newPageIfUsed()
    {
        if (m_y > m_bodyTop) {
            endPage();
            startPage();
        }
    }

    // A band that does not fit in what is left of the page is cut there when
    // it has flowing texts (the rest goes on on the next page, under the
    // repeated headers); otherwise it moves whole to the next page, and
    // taking the row with it when it prints one. A band that fits on no page
    // is an error: nothing of it is lost without a word.
    // rowOf: the data band whose current row this band prints.
    void printBand(const Band& band, const DataBandDef* rowOf = nullptr)
    {
        LaidOutBand laid = layoutBand(band);
        for (;;) {
            const double room = pageBottom() - m_y;
            if (laid.height <= room + 0.01) {
                place(std::move(laid));
                return;
            }
            if (std::optional<BandCut> cut = cutBand(laid, room)) {
                place(std::move(cut->head));
                laid = std::move(cut->tail);
                endPage();
                startPage();
                continue;
            }
            if (m_y <= m_freshTop + 0.01)
                throw reportError(m_model, band.pos, QStringLiteral("band ") + band.name,
                                  QStringLiteral("it is %1 mm tall and the page has room for %2 mm; only a band "
                                                 "with stretching text can go on over the next page")
                                      .arg(mm(laid.height), 0, 'f', 1)
                                      .arg(mm(room), 0, 'f', 1));
            if (rowOf)
                takeBackRow();
            endPage();
            startPage();
            if (rowOf)
                accumulate(*rowOf);
            // Page numbers and totals may have changed with the page.
            laid = layoutBand(band);
        }
    }

    static double mm(double points) { return points / kPointsPerMm; }

    LaidOutBand layoutBand(const Band& band)
    {
        // A band whose condition does not hold prints nothing and takes no room.
        if (const auto visible = m_compiled.bandVisible.constFind(&band);
            visible != m_compiled.bandVisible.constEnd() &&
            !evaluate(*visible, band.pos, QStringLiteral("band %1, visible").arg(band.name)).toBool())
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
                    out.items[i].flows = std::holds_alternative<TextItem>(item) ||
                        std::holds_alternative<BoxItem>(item) || std::holds_alternative<LineItem>(item);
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

    void place(LaidOutBand laid)
    {
        const QPointF origin(pt(m_model.page.marginLeft), m_y);
        Page& page = m_doc.pages.back();
        for (LaidOutBand::Item& laidItem : laid.items) {
            PageItem& item = laidItem.item;
            std::visit([&](auto& i) { move(i, origin); }, item);
            if (const auto* text = std::get_if<TextItem>(&item); text && text->text.contains(kTotalPagesMark))
                m_pendingTotals.push_back({m_doc.pages.size() - 1, page.items.size()});
            page.items.push_back(std::move(item));
        }
        m_y += laid.height;
    }

    static void move(LineItem& i, QPointF by) { i.line.translate(by); }
    static void grow(LineItem& i, double by) { i.line.setP2(i.line.p2() + QPointF(0, by)); }
    template <typename T>
    static void grow(T& i, double by)
    {
        i.box.setHeight(i.box.height() + by);
    }
    template <typename T>
    static void move(T& i, QPointF by)
    {
        i.box.translate(by);
    }

    // The attributes an object prints with this time, those written as
    // expressions worked out on the current row.
    struct Style {
        QColor color; // a text's colour; the lines, ticks or bars of other objects
        QColor fill;
        bool bold = false;
    };

    Style styleOf(const ReportObject& o, const CompiledObject& c)
    {
        Style s{o.kind == ReportObject::Kind::Text ? o.color : o.lineColor, o.fill, o.font.bold};
        const auto colour = [&](const Expression& e, const char* attribute) {
            const QString where = QStringLiteral("%1, %2").arg(c.where, QLatin1String(attribute));
            const Value value = evaluate(e, o.pos, where);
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
            s.bold = evaluate(*c.bold, o.pos, c.where + QStringLiteral(", bold")).toBool();
        return s;
    }

    void layoutObject(const ReportObject& o, LaidOutBand& out)
    {
        const CompiledObject& c = *m_compiled.objects.constFind(&o);
        if (c.visible && !evaluate(*c.visible, o.pos, c.where + QStringLiteral(", visible")).toBool())
            return;
        const Style style = styleOf(o, c);
        QRectF box = ptRect(o.geometry);
        switch (o.kind) {
        case ReportObject::Kind::Text: {
            TextItem t;
            const double pad = pt(o.padding);
            t.text = evaluateParts(c.parts, o.format, o.markup, o.pos, c.where, o.thaiDigits);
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
            } else if (!t.text.isEmpty()) {
                if (o.shrink)
                    shrinkToFit(t);
                if (!TextLayouts::shared().fits(t))
                    reportClipped(o, c, t);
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
                {CheckBoxItem{box, evaluate(*c.value, o.pos, c.where).toBool(), pt(o.lineWidth), style.color}});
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

    BarcodeItem barcode(const ReportObject& o, const CompiledObject& c, const QRectF& box, const QColor& color)
    {
        const QString data = evaluate(*c.value, o.pos, c.where).toText();
        BarcodeSymbol symbol;
        try {
            symbol = encodeBarcode(o.symbology, data, o.qrErrorCorrection);
        } catch (const Error& err) {
            throw reportError(m_model, o.pos, c.where, err.message());
        }
        return {box, symbol.columns, symbol.rows, symbol.twoDimensional, std::move(symbol.bars), color};
    }

    // Down to kSmallestShrunkFont points, the largest size (in quarter points)
    // at which the text fits its box.
    static void shrinkToFit(TextItem& t)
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

    // A text cut at its box is told once per object and preparation, where
    // the designer can find it; the page still shows what fits.
    void reportClipped(const ReportObject& o, const CompiledObject& c, const TextItem& t)
    {
        if (m_reportedClipped.contains(&o))
            return;
        m_reportedClipped.insert(&o);
        QString shown = t.markup ? QString(t.text).remove(QRegularExpression(QStringLiteral("<[^>]*>"))) : t.text;
        shown = shown.simplified();
        if (shown.size() > 60)
            shown = shown.left(60) + QStringLiteral("…");
        qCWarning(lcReport).noquote()
            << reportError(m_model, o.pos, c.where,
                           QStringLiteral("the text does not fit its box and is cut: \"%1\"").arg(shown))
                   .message();
    }

    QImage imageFromFile(const ReportObject& o, const CompiledObject& c)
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

    QImage imageFromField(const ReportObject& o, const CompiledObject& c)
    {
        const QByteArray bytes = evaluate(*c.value, o.pos, c.where).toBytes();
        if (bytes.isEmpty())
            return {};
        const QImage image = QImage::fromData(bytes);
        if (image.isNull())
            throw reportError(m_model, o.pos, c.where,
                              QStringLiteral("the picture in %1 cannot be read").arg(o.imageExpression));
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    void fillTotalPages()
    {
        const QString total = QString::number(m_doc.pages.size());
        for (const auto& [page, item] : m_pendingTotals)
            std::get<TextItem>(m_doc.pages[page].items[item]).text.replace(kTotalPagesMark, total);
    }

    const ReportModel& m_model;
    const ReportContext& m_context;
    const CopyOf m_copy;
    CompiledTemplate m_compiled;
    std::vector<NamedQuery> m_queries;
    QHash<QString, Dataset*> m_datasets;
    std::vector<Accumulator> m_accumulators;
    std::vector<std::pair<Accumulator*, Accumulator>> m_totalsBeforeRow;
    QSet<const ReportObject*> m_reportedClipped;
    QHash<const DataBandDef*, std::vector<Accumulator*>> m_countedBy;
    QHash<QString, QImage> m_images;
    QStringList m_evaluatingVariables;
    std::vector<int> m_lines; // line number of each running data band
    std::vector<const DataBandDef*> m_running;
    std::vector<const GroupDef*> m_openGroups;
    std::vector<std::pair<size_t, size_t>> m_pendingTotals;
    Document m_doc;
    int m_pageNo = 0;
    double m_y = 0;
    double m_bodyTop = 0;
    double m_freshTop = 0; // below the page header and the repeated headers
};

} // namespace

// Each copy is prepared afresh (its queries run again, its totals and page
// numbers start from nothing), so every copy is the whole document.
Document prepare(const Template& report, const ReportContext& context)
{
    const QStringList captions =
        report.model().copyCaptions.isEmpty() ? QStringList{QString()} : report.model().copyCaptions;
    Document document;
    for (int i = 0; i < captions.size(); ++i) {
        Document copy = Preparer(report.model(), context, {i + 1, captions[i]}).run();
        if (i == 0)
            document.title = copy.title;
        std::move(copy.pages.begin(), copy.pages.end(), std::back_inserter(document.pages));
    }
    return document;
}

} // namespace jrx::report
