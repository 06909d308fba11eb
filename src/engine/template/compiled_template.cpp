#include "engine/template/compiled_template.h"

#include "engine/data/report_context.h"
#include "engine/expression/names.h"
#include "engine/text/text_layout.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace jrx::report {

Error reportError(const ReportModel& model, SourcePos pos, const QString& where, const QString& message)
{
    const QString file = QFileInfo(model.file).fileName();
    return Error(QStringLiteral("%1:%2:%3: %4: %5").arg(file).arg(pos.line).arg(pos.column).arg(where, message));
}

namespace {

QString objectWhere(const ReportObject& o)
{
    static const char* const kinds[] = {"text", "line", "rect", "picture", "checkBox", "barcode"};
    return QStringLiteral("%1 %2").arg(QLatin1String(kinds[int(o.kind)]), o.name);
}

// Markup tags a template may use, turned into Pango's: <font color=...> is
// written <span foreground=...>.
QString toPangoMarkup(const QString& literal)
{
    static const QRegularExpression fontOpen(QStringLiteral("<font(\\s[^>]*)?>"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression colorAttr(QStringLiteral("\\bcolor\\s*="),
                                              QRegularExpression::CaseInsensitiveOption);
    QString out;
    int last = 0;
    for (auto it = fontOpen.globalMatch(literal); it.hasNext();) {
        const auto m = it.next();
        out += literal.mid(last, m.capturedStart() - last);
        QString attrs = m.captured(1);
        attrs.replace(colorAttr, QStringLiteral("foreground="));
        out += QStringLiteral("<span") + attrs + u'>';
        last = m.capturedEnd();
    }
    out += literal.mid(last);
    out.replace(QStringLiteral("</font>"), QStringLiteral("</span>"), Qt::CaseInsensitive);
    return out;
}

class Compiler {
public:
    Compiler(const ReportModel& model, const ReportContext& context, const QSet<QString>& datasets)
        : m_model(model), m_context(context), m_datasets(datasets)
    {
        for (const DataBandDef& d : model.dataBands)
            collectBandNames(d);
    }

    CompiledTemplate run()
    {
        compileVariables();
        for (const QueryDef& q : m_model.queries) {
            if (!q.master.isEmpty() && !m_datasets.contains(upperName(q.master)))
                throw reportError(m_model, q.pos, QStringLiteral("query ") + q.name,
                                  QStringLiteral("unknown master dataset %1").arg(q.master));
            checkMasterChain(q);
            for (const QueryDef::Param& p : q.params)
                m_out.params.insert(
                    &p, expression(p.expression, p.pos, QStringLiteral("query %1, parameter %2").arg(q.name, p.name)));
        }
        const struct {
            const std::optional<Band>& band;
            AggregateScope scope;
        } singles[] = {{m_model.reportTitle, AggregateScope::Report},
                       {m_model.pageHeader, AggregateScope::Page},
                       {m_model.pageFooter, AggregateScope::Page},
                       {m_model.reportSummary, AggregateScope::Report}};
        for (const auto& s : singles)
            if (s.band)
                compileBand(*s.band, {s.scope, nullptr, nullptr});
        for (const DataBandDef& d : m_model.dataBands)
            compileData(d, nullptr);
        m_out.title = textParts(m_model.title, {}, QStringLiteral("report title"), false, {});
        return std::move(m_out);
    }

private:
    // Where a band sits, which decides what an aggregate in it counts by default.
    struct BandPlace {
        AggregateScope scope;
        const DataBandDef* owner;
        const GroupDef* group;
    };

    // A detail query runs again whenever its master moves; a chain of
    // masters that comes back to the query would never end.
    void checkMasterChain(const QueryDef& q)
    {
        QString master = q.master;
        for (size_t steps = 0; !master.isEmpty(); ++steps) {
            if (master.compare(q.name, Qt::CaseInsensitive) == 0 || steps > m_model.queries.size())
                throw reportError(m_model, q.pos, QStringLiteral("query ") + q.name,
                                  QStringLiteral("its master chain comes back to itself"));
            const auto next = std::find_if(m_model.queries.begin(), m_model.queries.end(), [&](const QueryDef& other) {
                return other.name.compare(master, Qt::CaseInsensitive) == 0;
            });
            master = next == m_model.queries.end() ? QString() : next->master;
        }
    }

    void collectBandNames(const DataBandDef& d)
    {
        m_bands.insert(upperName(d.band.name), &d);
        for (const DataBandDef& child : d.details)
            collectBandNames(child);
    }

    void compileVariables()
    {
        for (const NamedExpression& v : m_model.variables) {
            const QString key = upperName(v.name);
            if (!m_context.variables().contains(key))
                m_rawVariables.insert(key, {v.expression, v.pos, QStringLiteral("variable ") + v.name});
        }
        for (auto it = m_context.variables().cbegin(); it != m_context.variables().cend(); ++it)
            m_rawVariables.insert(it.key(), {it.value(), {}, QStringLiteral("variable ") + it.key()});
        for (auto it = m_rawVariables.cbegin(); it != m_rawVariables.cend(); ++it) {
            m_out.variableWhere.insert(it.key(), it->where);
            // An empty value is the empty text, as a variable never given one.
            const QString text = it->text.trimmed().isEmpty() ? QStringLiteral("''") : it->text;
            m_out.variables.insert(it.key(), expression(text, it->pos, it->where));
        }
    }

    void compileData(const DataBandDef& d, const GroupDef* outerGroup)
    {
        if (!m_datasets.contains(upperName(d.dataset)))
            throw reportError(m_model, d.band.pos, QStringLiteral("band ") + d.band.name,
                              QStringLiteral("unknown dataset %1").arg(d.dataset));
        const BandPlace inBand{AggregateScope::Band, &d, outerGroup};
        compileBand(d.band, inBand);
        if (d.header)
            compileBand(*d.header, inBand);
        if (d.footer)
            compileBand(*d.footer, inBand);
        for (const GroupDef& g : d.groups) {
            m_out.groups.insert(&g, expression(g.condition, g.pos, QStringLiteral("group of band ") + d.band.name));
            const BandPlace inGroup{AggregateScope::Group, &d, &g};
            if (g.header)
                compileBand(*g.header, inGroup);
            if (g.footer)
                compileBand(*g.footer, inGroup);
        }
        for (const DataBandDef& child : d.details)
            compileData(child, nullptr);
    }

    void compileBand(const Band& band, const BandPlace& place)
    {
        if (!band.visibleExpression.isEmpty())
            m_out.bandVisible.insert(
                &band,
                expression(band.visibleExpression, band.pos, QStringLiteral("band %1, visible").arg(band.name), place));
        for (const ReportObject& o : band.objects) {
            CompiledObject c;
            c.where = objectWhere(o);
            const auto condition = [&](const QString& text, const char* attribute) -> std::optional<Expression> {
                if (text.isEmpty())
                    return std::nullopt;
                return expression(text, o.pos, QStringLiteral("%1, %2").arg(c.where, QLatin1String(attribute)), place);
            };
            c.visible = condition(o.conditions.visible, "visible");
            c.color = condition(o.conditions.color, "color");
            c.fill = condition(o.conditions.fill, "fill");
            c.bold = condition(o.conditions.bold, "bold");
            if (o.kind == ReportObject::Kind::Text)
                c.parts = textParts(o.text, o.pos, c.where, o.markup, place);
            else if (o.kind == ReportObject::Kind::CheckBox)
                c.value = expression(o.checkedExpression, o.pos, c.where, place);
            else if (o.kind == ReportObject::Kind::Barcode)
                c.value = expression(o.barcodeExpression, o.pos, c.where, place);
            else if (o.kind == ReportObject::Kind::Picture && !o.imageExpression.isEmpty())
                c.value = expression(o.imageExpression, o.pos, c.where, place);
            m_out.objects.insert(&o, std::move(c));
        }
    }

    std::vector<TextPart> textParts(const QString& text, SourcePos pos, const QString& where, bool markup,
                                    const std::optional<BandPlace>& place)
    {
        std::vector<TextPart> parts;
        QString literal;
        QString markupCheck;
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] != u'[') {
                literal += text[i];
                continue;
            }
            // "[[" is a "[" of the text itself.
            if (i + 1 < text.size() && text[i + 1] == u'[') {
                literal += u'[';
                ++i;
                continue;
            }
            // The expression ends at the first "]" outside quotes.
            int j = i + 1;
            QChar quote;
            for (; j < text.size(); ++j) {
                if (!quote.isNull()) {
                    if (text[j] == quote)
                        quote = QChar();
                } else if (text[j] == u'\'' || text[j] == u'"') {
                    quote = text[j];
                } else if (text[j] == u']') {
                    break;
                }
            }
            if (j >= text.size())
                throw reportError(m_model, pos, where, QStringLiteral("\"[\" is not closed with \"]\""));
            TextPart part;
            part.literal = markup ? toPangoMarkup(literal) : literal;
            markupCheck += part.literal;
            literal.clear();
            part.expression = expression(text.mid(i + 1, j - i - 1), pos, where, place, true);
            parts.push_back(std::move(part));
            i = j;
        }
        if (!literal.isEmpty()) {
            TextPart tail;
            tail.literal = markup ? toPangoMarkup(literal) : literal;
            markupCheck += tail.literal;
            parts.push_back(std::move(tail));
        }
        if (markup) {
            try {
                TextLayouts::checkMarkup(markupCheck);
            } catch (const Error& e) {
                throw reportError(m_model, pos, where, e.message());
            }
        }
        return parts;
    }

    Expression expression(const QString& text, SourcePos pos, const QString& where,
                          const std::optional<BandPlace>& place = {}, bool shown = false)
    {
        Expression e;
        try {
            e = Expression::parse(text);
        } catch (const ExpressionError& err) {
            throw reportError(
                m_model, pos, where,
                QStringLiteral("%1 at character %2 of \"%3\"").arg(err.message()).arg(err.offset() + 1).arg(text));
        }
        check(e.root(), pos, where, place, shown);
        return e;
    }

    // shown: the node's value goes straight into a text (possibly through
    // "+" joins), the one place where the page count may stand before it is known.
    void check(const ExprNode& n, SourcePos pos, const QString& where, const std::optional<BandPlace>& place,
               bool shown)
    {
        auto fail = [&](const QString& message) { throw reportError(m_model, pos, where, message); };
        switch (n.type) {
        case ExprNode::Type::Field:
            if (!m_datasets.contains(upperName(n.name)))
                fail(QStringLiteral("unknown dataset %1").arg(n.name));
            break;
        case ExprNode::Type::Variable:
            if (!m_rawVariables.contains(n.name))
                fail(QStringLiteral("unknown variable %1").arg(n.name));
            break;
        case ExprNode::Type::System:
            if (n.system == SystemValue::TotalPages && !shown)
                fail(QStringLiteral("TotalPages# can only be shown, not computed with"));
            break;
        case ExprNode::Type::HostCall: {
            const ReportContext::Function* f = m_context.function(n.name);
            if (!f)
                fail(QStringLiteral("unknown function %1").arg(n.name));
            if (int(n.args.size()) != f->parameters.size())
                fail(QStringLiteral("%1 takes %2 argument(s), %3 given")
                         .arg(f->name)
                         .arg(f->parameters.size())
                         .arg(n.args.size()));
            break;
        }
        case ExprNode::Type::Aggregate:
            checkAggregate(n, pos, where, place);
            return; // its first argument is checked there, the others are names
        default:
            break;
        }
        const bool join = n.type == ExprNode::Type::Binary && n.op == Operator::Plus;
        for (const auto& child : n.args)
            check(*child, pos, where, place, shown && join);
    }

    static QString nameArgument(const ExprNode& n)
    {
        if (n.type == ExprNode::Type::Variable)
            return n.name;
        if (n.type == ExprNode::Type::Literal && n.literal.kind() == Value::Kind::Text)
            return upperName(n.literal.toText());
        return {};
    }

    void checkAggregate(const ExprNode& n, SourcePos pos, const QString& where, const std::optional<BandPlace>& place)
    {
        auto fail = [&](const QString& message) { throw reportError(m_model, pos, where, message); };
        const bool count = n.function->aggregate == AggregateKind::Count;
        const size_t first = count ? 0 : 1; // index of the band argument; the parser checked the count
        if (!place)
            fail(QStringLiteral("%1 cannot be used here").arg(n.name));
        AggregateUse use;
        use.node = &n;
        use.kind = n.function->aggregate;
        if (n.args.size() > first) {
            const QString band = nameArgument(*n.args[first]);
            use.counted = m_bands.value(band);
            if (!use.counted)
                fail(QStringLiteral("%1 names no data band: %2")
                         .arg(n.name, band.isEmpty() ? QStringLiteral("?") : band));
        } else {
            use.counted = place->owner;
            if (!use.counted)
                fail(QStringLiteral("%1 needs the data band whose rows it takes").arg(n.name));
        }
        use.scope = place->scope;
        if (n.args.size() > first + 1) {
            const QString scope = nameArgument(*n.args[first + 1]);
            static const QHash<QString, AggregateScope> scopes = {{QStringLiteral("BAND"), AggregateScope::Band},
                                                                  {QStringLiteral("GROUP"), AggregateScope::Group},
                                                                  {QStringLiteral("PAGE"), AggregateScope::Page},
                                                                  {QStringLiteral("REPORT"), AggregateScope::Report}};
            if (!scopes.contains(scope))
                fail(QStringLiteral("the reset of %1 must be 'band', 'group', 'page' or 'report'").arg(n.name));
            use.scope = scopes.value(scope);
        }
        use.resetBand = place->owner ? place->owner : use.counted;
        use.resetGroup = place->group;
        if (use.scope == AggregateScope::Group && !use.resetGroup)
            fail(QStringLiteral("%1 resets with a group but stands outside one").arg(n.name));
        // Outside any band place, an aggregate inside the value is refused.
        if (!count)
            check(*n.args[0], pos, where, std::nullopt, false);
        m_out.aggregates.push_back(use);
    }

    struct RawVariable {
        QString text;
        SourcePos pos;
        QString where;
    };

    const ReportModel& m_model;
    const ReportContext& m_context;
    const QSet<QString>& m_datasets;
    QHash<QString, const DataBandDef*> m_bands;
    QHash<QString, RawVariable> m_rawVariables;
    CompiledTemplate m_out;
};

} // namespace

CompiledTemplate CompiledTemplate::compile(const ReportModel& model, const ReportContext& context,
                                           const QSet<QString>& datasetNames)
{
    return Compiler(model, context, datasetNames).run();
}

} // namespace jrx::report
