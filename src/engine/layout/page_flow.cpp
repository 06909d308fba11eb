#include "engine/layout/page_flow.h"

#include "engine/layout/points.h"
#include "engine/template/compiled_template.h"

#include <algorithm>

namespace jrx::report {
namespace {

// Layout arithmetic in points leaves rounding dust: a band that fits to the
// last point must not go to the next page for it.
constexpr double kSlack = 0.01;

void move(LineItem& i, QPointF by)
{
    i.line.translate(by);
}

template <typename T>
void move(T& i, QPointF by)
{
    i.box.translate(by);
}

} // namespace

// A figure space: as wide as a digit, and laid out in the text's own face,
// where a letter no face has would make Pango open every fallback face of the
// font looking for it.
const QString& totalPagesMark()
{
    static const QString mark(QChar(0x2007));
    return mark;
}

PageFlow::PageFlow(const ReportModel& model, Content& content) : m_model(model), m_content(content)
{
}

void PageFlow::begin()
{
    startPage();
}

double PageFlow::pageBottom() const
{
    const double footer = footerPrints() ? pt(m_model.pageFooter->height) : 0;
    return pt(m_model.page.height - m_model.page.marginBottom) - footer;
}

bool PageFlow::footerPrints() const
{
    return m_model.pageFooter && (m_pageNo > 1 || m_model.pageFooter->printOnFirstPage);
}

void PageFlow::startPage()
{
    ++m_pageNo;
    m_pages.emplace_back();
    m_pages.back().size = QSizeF(pt(m_model.page.width), pt(m_model.page.height));
    m_y = pt(m_model.page.marginTop);
    m_content.pageStarted(m_pageNo);
    if (m_model.pageHeader && (m_pageNo > 1 || m_model.pageHeader->printOnFirstPage))
        place(m_content.layout(*m_model.pageHeader));
    m_bodyTop = m_y;
    // Headers marked to repeat come back on every page, outermost first.
    for (const DataBandDef* d : m_running) {
        if (d->header && d->header->repeatOnEveryPage)
            place(m_content.layout(*d->header));
        for (const GroupDef& g : d->groups)
            if (g.header && g.header->repeatOnEveryPage &&
                std::find(m_openGroups.begin(), m_openGroups.end(), &g) != m_openGroups.end())
                place(m_content.layout(*g.header));
    }
    m_freshTop = m_y;
}

void PageFlow::endPage()
{
    if (footerPrints()) {
        m_y = pt(m_model.page.height - m_model.page.marginBottom - m_model.pageFooter->height);
        place(m_content.layout(*m_model.pageFooter));
    }
    m_content.pageFinished(m_pageNo);
}

void PageFlow::newPageIfUsed()
{
    if (m_y > m_bodyTop) {
        endPage();
        startPage();
    }
}

void PageFlow::print(const Band& band, const DataBandDef* rowOf)
{
    LaidOutBand laid = m_content.layout(band);
    for (;;) {
        const double room = pageBottom() - m_y;
        if (laid.height <= room + kSlack) {
            place(std::move(laid));
            return;
        }
        if (std::optional<BandCut> cut = m_content.cut(laid, room)) {
            place(std::move(cut->head));
            laid = std::move(cut->tail);
            endPage();
            startPage();
            continue;
        }
        if (m_y <= m_freshTop + kSlack)
            throw reportError(m_model, band.pos, QStringLiteral("band ") + band.name,
                              QStringLiteral("it is %1 mm tall and the page has room for %2 mm; only a band "
                                             "with stretching text can go on over the next page")
                                  .arg(mmOf(laid.height), 0, 'f', 1)
                                  .arg(mmOf(room), 0, 'f', 1));
        if (rowOf)
            m_content.takeBackRow();
        endPage();
        startPage();
        if (rowOf)
            m_content.countRowAgain(*rowOf);
        // Page numbers and totals may have changed with the page.
        laid = m_content.layout(band);
    }
}

void PageFlow::bandRunning(const DataBandDef& rows)
{
    m_running.push_back(&rows);
}

void PageFlow::bandStopped()
{
    m_running.pop_back();
}

void PageFlow::groupOpened(const GroupDef& group)
{
    m_openGroups.push_back(&group);
}

void PageFlow::groupClosed(const GroupDef& group)
{
    m_openGroups.erase(std::remove(m_openGroups.begin(), m_openGroups.end(), &group), m_openGroups.end());
}

void PageFlow::place(LaidOutBand laid)
{
    const QPointF origin(pt(m_model.page.marginLeft), m_y);
    Page& page = m_pages.back();
    for (LaidOutBand::Item& laidItem : laid.items) {
        PageItem& item = laidItem.item;
        std::visit([&](auto& i) { move(i, origin); }, item);
        if (const auto* text = std::get_if<TextItem>(&item); text && text->text.contains(totalPagesMark()))
            m_pendingTotals.push_back({m_pages.size() - 1, page.items.size()});
        page.items.push_back(std::move(item));
    }
    m_y += laid.height;
}

std::vector<Page> PageFlow::finish()
{
    endPage();
    const QString total = QString::number(m_pages.size());
    for (const auto& [page, item] : m_pendingTotals)
        std::get<TextItem>(m_pages[page].items[item]).text.replace(totalPagesMark(), total);
    return std::move(m_pages);
}

} // namespace jrx::report
