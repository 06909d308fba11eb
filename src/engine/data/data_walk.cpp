#include "engine/data/data_walk.h"

#include "engine/data/dataset.h"
#include "engine/data/report_data.h"
#include "engine/expression/aggregates.h"
#include "engine/layout/band_layout.h"
#include "engine/layout/band_split.h"
#include "engine/layout/page_flow.h"
#include "engine/template/compiled_template.h"

#include <QFileInfo>

namespace jrx::report {
namespace {

class DataWalk : private PageFlow::Content {
public:
    DataWalk(const ReportModel& model, const ReportContext& context, const CopyOf& copy)
        : m_model(model),
          m_context(context),
          m_data(model, context),
          m_compiled(CompiledTemplate::compile(model, context, m_data.names())),
          m_aggregates(m_compiled.aggregates),
          m_scope(model, context, m_compiled, m_data.datasets(), m_aggregates, copy),
          m_layout(model, m_compiled, m_scope),
          m_pages(model, *this)
    {
    }

    Document run()
    {
        m_data.runTopQueries(m_scope);
        Document doc;
        doc.title = m_scope.evaluateParts(m_compiled.title, QString(), false, {}, QStringLiteral("report title"));
        if (doc.title.isEmpty())
            doc.title = QFileInfo(m_model.file).completeBaseName();

        m_pages.begin();
        if (m_model.reportTitle)
            m_pages.print(*m_model.reportTitle);
        for (const DataBandDef& d : m_model.dataBands)
            runData(d);
        if (m_model.reportSummary) {
            if (m_model.reportSummary->startNewPage)
                m_pages.newPageIfUsed();
            m_pages.print(*m_model.reportSummary);
        }
        doc.pages = m_pages.finish();
        m_layout.finish();
        return doc;
    }

private:
    // PageFlow::Content
    LaidOutBand layout(const Band& band) override { return m_layout.layout(band); }
    std::optional<BandCut> cut(const LaidOutBand& band, double room) override { return cutBand(band, room); }
    void pageStarted(int pageNo) override
    {
        m_scope.setPageNumber(pageNo);
        m_aggregates.restartPage();
    }
    void pageFinished(int pageNo) override
    {
        if (m_context.progress())
            m_context.progress()(pageNo);
    }
    void takeBackRow() override { m_aggregates.takeBackRow(); }
    void countRowAgain(const DataBandDef& rows) override { countRow(rows); }

    // Line numbers of the data bands running, innermost last.
    void enterLines()
    {
        m_lines.push_back(0);
        m_scope.setLineNumber(0);
    }
    void nextLine() { m_scope.setLineNumber(++m_lines.back()); }
    void leaveLines()
    {
        m_lines.pop_back();
        m_scope.setLineNumber(m_lines.empty() ? 0 : m_lines.back());
    }

    void countRow(const DataBandDef& d)
    {
        try {
            m_aggregates.count(d, m_scope);
        } catch (const Error& err) {
            throw reportError(m_model, d.band.pos, QStringLiteral("aggregate over band ") + d.band.name, err.message());
        }
    }

    void runData(const DataBandDef& d)
    {
        Dataset* ds = m_data.dataset(d.dataset);
        ds->first();
        if (ds->eof() && !d.printIfEmpty)
            return;
        enterLines();
        m_aggregates.restartBand(d);
        if (d.header)
            m_pages.print(*d.header);
        // Running (and so repeated on new pages) only once its header is out,
        // or a header that moves to the next page would come twice.
        m_pages.bandRunning(d);
        std::vector<Value> groupValues(d.groups.size());
        std::vector<bool> groupOpen(d.groups.size(), false);
        while (!ds->eof()) {
            const int row = ds->recNo();
            nextLine();
            m_data.masterMoved(d.dataset, m_scope);
            openGroups(d, groupValues, groupOpen);
            // Counted once its page is known: the page it leaves must not.
            if (d.band.startNewPage && m_lines.back() > 1)
                m_pages.newPageIfUsed();
            countRow(d);
            m_pages.print(d.band, &d);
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
            m_pages.print(*d.footer);
        m_pages.bandStopped();
        leaveLines();
    }

    Value groupValue(const GroupDef& g)
    {
        return m_scope.evaluate(m_compiled.groups.value(&g), g.pos, QStringLiteral("group"));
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
            m_aggregates.restartGroup(g);
            if (g.header) {
                if (g.header->startNewPage && m_lines.back() > 1)
                    m_pages.newPageIfUsed();
                m_pages.print(*g.header);
            }
            m_pages.groupOpened(g); // repeated from the next page on
        }
    }

    void closeGroups(const DataBandDef& d, std::vector<bool>& open, size_t from)
    {
        for (size_t i = d.groups.size(); i-- > from;) {
            if (!open[i])
                continue;
            if (d.groups[i].footer)
                m_pages.print(*d.groups[i].footer);
            open[i] = false;
            m_pages.groupClosed(d.groups[i]);
        }
    }

    const ReportModel& m_model;
    const ReportContext& m_context;
    ReportData m_data;
    CompiledTemplate m_compiled;
    Aggregates m_aggregates;
    ReportScope m_scope;
    BandLayout m_layout;
    PageFlow m_pages;
    std::vector<int> m_lines; // line number of each running data band
};

} // namespace

Document prepareCopy(const ReportModel& model, const ReportContext& context, const CopyOf& copy)
{
    return DataWalk(model, context, copy).run();
}

} // namespace jrx::report
