#pragma once

#include "engine/layout/band_split.h"
#include "engine/layout/document.h"
#include "engine/template/template.h"

#include <optional>
#include <vector>

namespace jrx::report {

// Stands in for the page count in a text until the last page is known;
// PageFlow::finish() puts the count in its place.
const QString& totalPagesMark();

// Puts bands on pages, one after the other: what starts every page (the page
// header, then the headers marked to repeat of the data bands and groups
// still running, outermost first), what ends it (the page footer, at the
// bottom whatever the page holds), and what happens to a band that does not
// fit in what is left of the page: one with flowing text is cut there and
// goes on on the next page; any other moves whole, taking the row it prints
// along (its totals with it); one that fits on no page is an error. A new
// page is begun only for a band that does not fit on the one before, never
// ahead of need, so a page full to the last point has no empty one after it.
class PageFlow {
public:
    // What the flow asks of the preparation it serves. Layout happens as late
    // as possible, so a band shows the page it lands on and the totals of the
    // rows printed before it.
    class Content {
    public:
        virtual ~Content() = default;
        // The band as it prints now; a band that is not shown gives nothing
        // (no items, no height).
        virtual LaidOutBand layout(const Band& band) = 0;
        // The band cut so that its head takes at most `room` points, or
        // nothing when it must move whole (see cutBand).
        virtual std::optional<BandCut> cut(const LaidOutBand& band, double room) = 0;
        // Page `pageNo` (from 1) begins; nothing is laid out on it yet.
        virtual void pageStarted(int pageNo) = 0;
        // Page `pageNo` is done, its footer included.
        virtual void pageFinished(int pageNo) = 0;
        // The row last counted moves to the next page with the band printing
        // it: it leaves the totals before this page's footer is laid out...
        virtual void takeBackRow() = 0;
        // ...and is counted again once the next page has begun.
        virtual void countRowAgain(const DataBandDef& rows) = 0;
    };

    PageFlow(const ReportModel& model, Content& content);

    // Begins the first page.
    void begin();

    // Puts the band on the page, or on as many as it needs. rowOf: the data
    // band whose current row this band prints. Raises jrx::Error
    // "FILE:LINE:COLUMN: band NAME: ..." for a band that fits on no page and
    // cannot be cut.
    void print(const Band& band, const DataBandDef* rowOf = nullptr);

    // Ends the page and begins the next, unless nothing has been put on this
    // page below its page header yet.
    void newPageIfUsed();

    // Headers to repeat on every new page: a data band's from the time its
    // header is out until its footer is, a group's while the group is open.
    void bandRunning(const DataBandDef& rows);
    void bandStopped();
    void groupOpened(const GroupDef& group);
    void groupClosed(const GroupDef& group);

    // Ends the last page and gives the pages, with the page count in place of
    // every totalPagesMark().
    std::vector<Page> finish();

private:
    double pageBottom() const;
    bool footerPrints() const;
    void startPage();
    void endPage();
    void place(LaidOutBand laid);

    const ReportModel& m_model;
    Content& m_content;
    std::vector<Page> m_pages;
    std::vector<const DataBandDef*> m_running;
    std::vector<const GroupDef*> m_openGroups;
    std::vector<std::pair<size_t, size_t>> m_pendingTotals; // page, item
    int m_pageNo = 0;
    double m_y = 0;
    double m_bodyTop = 0; // below the page header
    double m_freshTop = 0; // below the page header and the repeated headers
};

} // namespace jrx::report
