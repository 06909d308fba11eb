// Where pages break, what starts each page again and which totals a page
// shows, worked out from band heights alone: every band stands for itself as
// one item naming it, as tall as the case says, so nothing is measured and no
// font, template file or database takes part.
#include "report_readers.h"

#include "engine/layout/page_flow.h"
#include "engine/layout/points.h"
#include "services/base/error.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <numeric>
#include <optional>

using namespace jrx;
using namespace jrx::report;

namespace {

constexpr double kNone = -1; // a band the case does not have
constexpr double kLine = 5; // mm, one line of a row whose text flows

struct Row {
    double height; // mm
    qint64 amount = 0;
    bool flows = false; // its text may be cut between lines where a page ends
};

// One data band's rows, amounts that differ from row to row so that a row
// counted on the wrong page changes every total after it.
std::vector<Row> rows(int count, double height)
{
    std::vector<Row> out;
    for (int i = 1; i <= count; ++i)
        out.push_back({height, i * 7 + (i % 3) * 100});
    return out;
}

std::vector<Row> rows(std::initializer_list<double> heights)
{
    std::vector<Row> out = rows(int(heights.size()), 0);
    size_t i = 0;
    for (double h : heights)
        out[i++].height = h;
    return out;
}

// A page of `body` mm between 10 mm margins, and the bands around one data
// band. Band heights in mm; kNone leaves the band out, 0 is a band with
// nothing to show.
struct Case {
    const char* name = "";
    double body = 60;
    double pageHeader = kNone;
    bool pageHeaderOnFirst = true;
    double pageFooter = kNone;
    bool pageFooterOnFirst = true;
    double title = kNone;
    double columns = kNone; // the data band's header
    bool repeatColumns = true;
    double footer = kNone; // the data band's footer
    double summary = kNone;
    bool summaryOnNewPage = false;
    int groupOf = 0; // rows per group; 0: no groups
    double groupHeader = 10;
    bool repeatGroupHeader = true;
    double groupFooter = kNone;
    std::vector<Row> rows = {};
    bool showTotals = false; // page header, page footer and rows show the totals so far
};

// Stands in for the preparation: lays each band out as one text naming it,
// keeps the totals of the rows counted, and cuts a flowing row between its
// lines.
class Bands : public PageFlow::Content {
public:
    explicit Bands(const Case& c) : m_case(c) { }

    int row = -1; // the data band's current row
    int group = 0; // the current group, from 1
    std::vector<int> finishedPages;

    void count()
    {
        m_before = m_totals;
        m_totals.sum += m_case.rows[size_t(row)].amount;
        m_totals.pageSum += m_case.rows[size_t(row)].amount;
        ++m_totals.counted;
    }

    LaidOutBand layout(const Band& band) override
    {
        QString label = band.name;
        double height = pt(band.height);
        bool flows = false;
        if (band.name == QLatin1String("r")) {
            const Row& r = m_case.rows[size_t(row)];
            height = pt(r.height);
            flows = r.flows;
            label = QStringLiteral("r%1").arg(row + 1);
            if (flows)
                label += QStringLiteral(":%1").arg(qRound(r.height / kLine));
            if (m_case.showTotals)
                label += QStringLiteral(" s%1").arg(m_totals.pageSum);
        } else if (band.name.startsWith(u'G')) {
            label += QString::number(group);
        } else if (band.name == QLatin1String("PF")) {
            label += QStringLiteral("%1/%2").arg(m_page).arg(totalPagesMark());
            if (m_case.showTotals)
                label += QStringLiteral(" %1%2 p%3")
                             .arg(m_totals.counted < qint64(m_case.rows.size()) ? QStringLiteral("carried")
                                                                                : QStringLiteral("total"))
                             .arg(m_totals.sum)
                             .arg(m_totals.pageSum);
        } else if (band.name == QLatin1String("PH") && m_case.showTotals && m_page > 1) {
            label += QStringLiteral(" f%1").arg(m_totals.sum);
        }
        if (height == 0)
            return {}; // shows nothing, takes no room
        return item(label, height, flows);
    }

    std::optional<BandCut> cut(const LaidOutBand& band, double room) override
    {
        if (band.items.empty() || !band.items.front().flows)
            return std::nullopt;
        const int lines = qRound(band.height / pt(kLine));
        const int fit = int((room + 0.01) / pt(kLine));
        if (fit < 1)
            return std::nullopt;
        static const QRegularExpression lineCount(QStringLiteral(":\\d+"));
        const QString label = std::get<TextItem>(band.items.front().item).text;
        return BandCut{
            item(QString(label).replace(lineCount, QStringLiteral(":%1").arg(fit)), fit * pt(kLine), true),
            item(QStringLiteral("r%1:%2 cont").arg(row + 1).arg(lines - fit), (lines - fit) * pt(kLine), true)};
    }

    void pageStarted(int pageNo) override
    {
        if (pageNo > 60)
            throw Error(QStringLiteral("pages without end"));
        m_page = pageNo;
        m_totals.pageSum = 0;
    }
    void pageFinished(int pageNo) override { finishedPages.push_back(pageNo); }
    void takeBackRow() override { m_totals = m_before; }
    void countRowAgain(const DataBandDef&) override { count(); }

private:
    static LaidOutBand item(const QString& label, double height, bool flows)
    {
        TextItem t;
        t.text = label;
        t.box = QRectF(0, 0, pt(80), height);
        return {{{t, flows}}, height};
    }

    struct Totals {
        qint64 sum = 0, pageSum = 0, counted = 0;
    };
    const Case& m_case;
    Totals m_totals, m_before;
    int m_page = 0;
};

std::optional<Band> band(const char* name, double height, bool repeat = false, bool onFirstPage = true)
{
    if (height == kNone)
        return std::nullopt;
    Band b;
    b.name = QString::fromUtf8(name);
    b.pos = {3, 4};
    b.height = height;
    b.repeatOnEveryPage = repeat;
    b.printOnFirstPage = onFirstPage;
    return b;
}

ReportModel modelOf(const Case& c)
{
    ReportModel m;
    m.file = QStringLiteral("test.xml");
    m.page.width = 100;
    m.page.height = c.body + 20;
    m.page.marginLeft = m.page.marginTop = m.page.marginRight = m.page.marginBottom = 10;
    m.pageHeader = band("PH", c.pageHeader, false, c.pageHeaderOnFirst);
    m.pageFooter = band("PF", c.pageFooter, false, c.pageFooterOnFirst);
    m.reportTitle = band("T", c.title);
    m.reportSummary = band("S", c.summary);
    if (m.reportSummary)
        m.reportSummary->startNewPage = c.summaryOnNewPage;
    DataBandDef d;
    d.band = *band("r", 0);
    d.header = band("H", c.columns, c.repeatColumns);
    d.footer = band("F", c.footer);
    if (c.groupOf > 0)
        d.groups.push_back({QString(), {}, band("G", c.groupHeader, c.repeatGroupHeader), band("GF", c.groupFooter)});
    m.dataBands.push_back(d);
    return m;
}

// The pages as the flow leaves them, each page's texts in order. Checks on the way that every item stands at the left
// margin, below the one before it, above the page footer, and the footer at
// the foot of the page.
std::vector<QStringList> paginate(const Case& c)
{
    const ReportModel model = modelOf(c);
    const DataBandDef& d = model.dataBands.front();
    Bands bands(c);
    PageFlow flow(model, bands);
    flow.begin();
    if (model.reportTitle)
        flow.print(*model.reportTitle);
    if (!c.rows.empty()) {
        if (d.header)
            flow.print(*d.header);
        flow.bandRunning(d);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            bands.row = int(i);
            const bool groupStarts = c.groupOf > 0 && i % size_t(c.groupOf) == 0;
            const bool groupEnds = c.groupOf > 0 && ((i + 1) % size_t(c.groupOf) == 0 || i + 1 == c.rows.size());
            if (groupStarts) {
                ++bands.group;
                flow.print(*d.groups[0].header);
                flow.groupOpened(d.groups[0]);
            }
            bands.count();
            flow.print(d.band, &d);
            if (groupEnds) {
                if (d.groups[0].footer)
                    flow.print(*d.groups[0].footer);
                flow.groupClosed(d.groups[0]);
            }
        }
        if (d.footer)
            flow.print(*d.footer);
        flow.bandStopped();
    }
    if (model.reportSummary) {
        if (model.reportSummary->startNewPage)
            flow.newPageIfUsed();
        flow.print(*model.reportSummary);
    }
    const std::vector<Page> pages = flow.finish();

    std::vector<QStringList> shown;
    for (size_t p = 0; p < pages.size(); ++p) {
        const Page& page = pages[p];
        EXPECT_EQ(page.size, QSizeF(pt(100), pt(c.body + 20))) << c.name;
        const bool footer = c.pageFooter > 0 && (p > 0 || c.pageFooterOnFirst);
        const double bodyBottom = pt(10 + c.body) - (footer ? pt(c.pageFooter) : 0);
        QStringList texts;
        double bottom = pt(10);
        for (const PageItem& i : page.items) {
            const TextItem& t = std::get<TextItem>(i);
            texts << t.text;
            EXPECT_DOUBLE_EQ(t.box.left(), pt(10)) << c.name << ": " << t.text.toStdString();
            EXPECT_GE(t.box.top(), bottom - 0.01) << c.name << ": " << t.text.toStdString() << " overlaps";
            if (t.text.startsWith(QLatin1String("PF")))
                EXPECT_NEAR(t.box.top(), bodyBottom, 0.01) << c.name << ": the footer stands at the foot";
            else
                EXPECT_LE(t.box.bottom(), bodyBottom + 0.01) << c.name << ": " << t.text.toStdString();
            bottom = t.box.bottom();
        }
        shown.push_back(texts);
    }
    std::vector<int> everyPage(pages.size());
    std::iota(everyPage.begin(), everyPage.end(), 1);
    EXPECT_EQ(bands.finishedPages, everyPage) << c.name << ": each page finished once, in order";
    return shown;
}

// The pages in one line: texts parted by blanks, pages by " | ".
QString pagesAsText(const Case& c)
{
    QStringList pages;
    for (const QStringList& texts : paginate(c))
        pages << texts.join(u' ');
    return pages.join(QStringLiteral(" | "));
}

TEST(ReportPageFlow, PagesBreakWhereTheNextBandNoLongerFits)
{
    const struct {
        Case c;
        const char* pages;
    } cases[] = {
        // Eight rows of 7 mm add up to a little more than 56 mm in points.
        {{.name = "rows filling the page to the last point", .body = 56, .rows = rows(12, 7)},
         "r1 r2 r3 r4 r5 r6 r7 r8 | r9 r10 r11 r12"},
        {{.name = "rows a little too tall for the eighth to fit", .body = 55.9, .rows = rows(12, 7)},
         "r1 r2 r3 r4 r5 r6 r7 | r8 r9 r10 r11 r12"},
        {{.name = "a page footer takes its room from every page", .pageFooter = 7.5, .rows = rows(12, 7.5)},
         "r1 r2 r3 r4 r5 r6 r7 PF1/2 | r8 r9 r10 r11 r12 PF2/2"},
        {{.name = "a page footer from page 2 on leaves page 1 its room",
          .pageFooter = 7.5,
          .pageFooterOnFirst = false,
          .rows = rows(12, 7.5)},
         "r1 r2 r3 r4 r5 r6 r7 r8 | r9 r10 r11 r12 PF2/2"},
        {{.name = "a page header from page 2 on", .pageHeader = 7.5, .pageHeaderOnFirst = false, .rows = rows(16, 7.5)},
         "r1 r2 r3 r4 r5 r6 r7 r8 | PH r9 r10 r11 r12 r13 r14 r15 | PH r16"},
        {{.name = "a row too tall for what is left moves whole; none jumps ahead", .rows = rows({25, 25, 20, 5})},
         "r1 r2 | r3 r4"},
        {{.name = "a band with nothing to show after a full page starts no page",
          .body = 56,
          .summary = 0,
          .rows = rows(8, 7)},
         "r1 r2 r3 r4 r5 r6 r7 r8"},
        {{.name = "a summary on a new page, nothing before it but the page header",
          .pageHeader = 10,
          .summary = 10,
          .summaryOnNewPage = true},
         "PH S"},
        {{.name = "a summary on a new page after the rows",
          .pageHeader = 10,
          .summary = 10,
          .summaryOnNewPage = true,
          .rows = rows(3, 10)},
         "PH r1 r2 r3 | PH S"},
        {{.name = "a band exactly as tall as the body, on a page of its own", .title = 5, .summary = 60}, "T | S"},
    };
    for (const auto& [c, pages] : cases)
        EXPECT_EQ(pagesAsText(c), QString::fromUtf8(pages)) << c.name;
}

TEST(ReportPageFlow, HeadersRepeatOnNewPagesWhileTheirBandRuns)
{
    const Case table{.pageHeader = 10, .columns = 10, .rows = rows(9, 10)};
    const auto with = [&](const char* name, auto change) {
        Case c = table;
        c.name = name;
        change(c);
        return c;
    };
    const struct {
        Case c;
        const char* pages;
    } cases[] = {
        {with("column headings on every page of rows", [](Case& c) { c.footer = c.summary = 10; }),
         "PH H r1 r2 r3 r4 | PH H r5 r6 r7 r8 | PH H r9 F S"},
        {with("column headings not marked to repeat",
              [](Case& c) {
                  c.repeatColumns = false;
                  c.footer = c.summary = 10;
              }),
         "PH H r1 r2 r3 r4 | PH r5 r6 r7 r8 r9 | PH F S"},
        {with("rows ending at the foot of a page: the summary's page has no headings",
              [](Case& c) {
                  c.rows = rows(8, 10);
                  c.summary = 10;
              }),
         "PH H r1 r2 r3 r4 | PH H r5 r6 r7 r8 | PH S"},
        // The footer closes the table: its headings come with it.
        {with("a footer alone on a page keeps the headings above it",
              [](Case& c) {
                  c.rows = rows(8, 10);
                  c.footer = 10;
              }),
         "PH H r1 r2 r3 r4 | PH H r5 r6 r7 r8 | PH H F"},
        {with("an open group's heading under the column headings; a closed group's never",
              [](Case& c) {
                  c.rows = rows(7, 10);
                  c.groupOf = 3;
                  c.groupFooter = 10;
              }),
         "PH H G1 r1 r2 r3 | PH H G1 GF1 G2 r4 | PH H G2 r5 r6 GF2 | PH H G3 r7 GF3"},
        {with("group headings not marked to repeat",
              [](Case& c) {
                  c.rows = rows(7, 10);
                  c.groupOf = 3;
                  c.groupFooter = 10;
                  c.repeatGroupHeader = false;
              }),
         "PH H G1 r1 r2 r3 | PH H GF1 G2 r4 r5 | PH H r6 GF2 G3 r7 | PH H GF3"},
        {with("a flowing row goes on under the repeated headings",
              [](Case& c) {
                  c.rows = rows(3, 10);
                  c.rows[1] = {65, 0, true}; // 13 lines
                  c.pageFooter = 10;
              }),
         "PH H r1 r2:4 PF1/3 | PH H r2:6 cont PF2/3 | PH H r2:3 cont r3 PF3/3"},
    };
    for (const auto& [c, pages] : cases)
        EXPECT_EQ(pagesAsText(c), QString::fromUtf8(pages)) << c.name;
}

// Each page's footer carries the total of the rows on it and before it, the
// next page's header brings that total forward, and only the last page's
// footer shows the whole total: a row that moves to the next page takes its
// amount along.
TEST(ReportPageFlow, ARowThatMovesTakesItsTotalsToTheNextPage)
{
    std::vector<Row> cutRows = rows(9, 10);
    cutRows[2] = {35, cutRows[2].amount, true}; // 7 lines
    std::vector<Row> mixed = rows(14, 0);
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i].height = std::vector<double>{10, 15, 5, 20}[i % 4];
    const Case cases[] = {
        {.name = "rows of one height, the last alone on its page", .rows = rows(9, 10)},
        {.name = "rows of several heights", .rows = mixed},
        {.name = "a row cut between pages is counted on the page it starts", .rows = cutRows},
    };
    static const QRegularExpression rowText(QStringLiteral("^r(\\d+)(?::\\d+)? s(\\d+)$"));
    static const QRegularExpression headText(QStringLiteral("^PH f(\\d+)$"));
    static const QRegularExpression footText(QStringLiteral("^PF(\\d+)/(\\d+) (carried|total)(\\d+) p(\\d+)$"));
    for (Case c : cases) {
        c.pageHeader = c.pageFooter = 10;
        c.showTotals = true;
        const std::vector<QStringList> pages = paginate(c);
        ASSERT_GE(pages.size(), 3u) << c.name;
        qint64 before = 0; // the rows on earlier pages
        int lastRow = 0;
        for (int p = 0; p < int(pages.size()); ++p) {
            qint64 onPage = 0;
            for (const QString& t : pages[size_t(p)]) {
                if (t.startsWith(QLatin1String("PH")) && p > 0) {
                    const auto m = headText.match(t);
                    ASSERT_TRUE(m.hasMatch()) << c.name << ": " << t.toStdString();
                    EXPECT_EQ(m.captured(1).toLongLong(), before) << c.name << ": brought forward to page " << p + 1;
                } else if (const auto m = rowText.match(t); m.hasMatch()) {
                    EXPECT_EQ(m.captured(1).toInt(), ++lastRow) << c.name << ": rows in order, none lost";
                    onPage += c.rows[size_t(lastRow - 1)].amount;
                    EXPECT_EQ(m.captured(2).toLongLong(), onPage)
                        << c.name << ": row " << lastRow << " shows the totals of the page it lands on";
                } else if (const auto f = footText.match(t); f.hasMatch()) {
                    EXPECT_EQ(f.captured(1).toInt(), p + 1) << c.name;
                    EXPECT_EQ(f.captured(2).toInt(), int(pages.size())) << c.name << ": the page count";
                    const bool last = p + 1 == int(pages.size());
                    EXPECT_EQ(f.captured(3), last ? QStringLiteral("total") : QStringLiteral("carried"))
                        << c.name << " page " << p + 1;
                    EXPECT_EQ(f.captured(4).toLongLong(), before + onPage) << c.name << ": carried from page " << p + 1;
                    EXPECT_EQ(f.captured(5).toLongLong(), onPage) << c.name << ": page " << p + 1;
                } else if (!t.endsWith(QLatin1String(" cont")) && t != QLatin1String("PH")) {
                    ADD_FAILURE() << c.name << ": " << t.toStdString();
                }
            }
            before += onPage;
        }
        EXPECT_EQ(lastRow, int(c.rows.size())) << c.name;
    }
}

TEST(ReportPageFlow, ABandThatFitsNoPageIsAnErrorNamingIt)
{
    const struct {
        Case c;
        const char* message; // empty: it prints
    } cases[] = {
        {{.name = "taller than the body", .summary = 60.5},
         "band S: it is 60.5 mm tall and the page has room for 60.0 mm"},
        {{.name = "taller than the room under the repeated headings",
          .pageHeader = 10,
          .columns = 10,
          .rows = rows({10, 10, 10, 10, 45})},
         "band r: it is 45.0 mm tall and the page has room for 40.0 mm"},
        {{.name = "as tall as the room under the repeated headings",
          .pageHeader = 10,
          .columns = 10,
          .rows = rows({10, 10, 10, 10, 40})},
         ""},
        {{.name = "a flowing band taller than a page is cut, not refused", .rows = {{200, 1, true}}}, ""},
    };
    for (const auto& [c, message] : cases) {
        try {
            paginate(c);
            EXPECT_STREQ(message, "") << c.name << " gave no error";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("test.xml:3:4: "))) << e.message().toStdString();
            EXPECT_TRUE(*message && e.message().contains(QString::fromUtf8(message)))
                << c.name << ": " << e.message().toStdString();
        }
    }
}

} // namespace
