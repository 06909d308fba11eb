// Running totals as rows are counted, restarted and taken back when a row
// moves to the next page: worked out on rows of amounts alone, with no
// template file, font or database.
#include "report_readers.h"

#include "engine/expression/aggregates.h"
#include "services/base/error.h"

#include <gtest/gtest.h>

using namespace jrx;
using namespace jrx::report;

namespace {

// Answers the aggregates' argument: the amount of the current row.
class Amounts : public EvalScope {
public:
    double current = 0;

    Value field(const ExprNode&) override { return current; }
    Value variable(const ExprNode&) override { throw Error(QStringLiteral("no variables here")); }
    Value system(const ExprNode&) override { throw Error(QStringLiteral("no system values here")); }
    Value hostCall(const ExprNode&, const std::vector<Value>&) override
    {
        throw Error(QStringLiteral("no host functions here"));
    }
    Value aggregate(const ExprNode&) override { throw Error(QStringLiteral("no aggregate in an aggregate")); }
};

struct Use {
    Expression call;
    AggregateScope scope;
};

AggregateUse useOf(const Use& u, const DataBandDef& rows, const GroupDef& group)
{
    AggregateUse out;
    out.node = &u.call.root();
    out.kind = u.call.root().function->aggregate;
    out.counted = &rows;
    out.scope = u.scope;
    out.resetBand = u.scope == AggregateScope::Band ? &rows : nullptr;
    out.resetGroup = u.scope == AggregateScope::Group ? &group : nullptr;
    return out;
}

TEST(ReportAggregates, ARowTakenBackLeavesEveryTotalAsItWasBeforeIt)
{
    // The last amount changes each total, so a total it stays in shows.
    const struct {
        const char* call;
        std::vector<double> amounts;
        double all; // after every row
        double withoutLast; // after the last row is taken back
    } cases[] = {
        {"Sum(<Rows.\"amount\">, Row)", {5, -2.5, 7.25}, 9.75, 2.5},
        {"Count(Row)", {5, -2.5, 7.25}, 3, 2},
        {"Avg(<Rows.\"amount\">, Row)", {5, -2.5, 7.25}, 3.25, 1.25},
        {"Min(<Rows.\"amount\">, Row)", {5, 7.25, -2.5}, -2.5, 5},
        {"Max(<Rows.\"amount\">, Row)", {5, -2.5, 7.25}, 7.25, 5},
        {"Min(<Rows.\"amount\">, Row)", {-2.5}, -2.5, 0}, // nothing counted reads 0
        {"Avg(<Rows.\"amount\">, Row)", {4}, 4, 0},
    };
    for (const auto& c : cases) {
        DataBandDef rows, other;
        GroupDef group;
        const Use use{Expression::parse(QString::fromUtf8(c.call)), AggregateScope::Report};
        const std::vector<AggregateUse> uses{useOf(use, rows, group)};
        Aggregates totals(uses);
        Amounts scope;
        const ExprNode& node = use.call.root();
        for (double amount : c.amounts) {
            scope.current = amount;
            totals.count(other, scope); // a row of another band counts nowhere here
            totals.count(rows, scope);
        }
        EXPECT_DOUBLE_EQ(totals.result(node).toFloat(), c.all) << c.call;
        totals.takeBackRow();
        EXPECT_DOUBLE_EQ(totals.result(node).toFloat(), c.withoutLast) << c.call << ", the last row taken back";
        totals.count(rows, scope);
        EXPECT_DOUBLE_EQ(totals.result(node).toFloat(), c.all) << c.call << ", counted again on the next page";
    }
}

TEST(ReportAggregates, EachTotalStartsAgainWhereItsScopeBegins)
{
    DataBandDef rows;
    GroupDef group;
    const QString sum = QStringLiteral("Sum(<Rows.\"amount\">, Row)");
    const Use band{Expression::parse(sum), AggregateScope::Band};
    const Use inGroup{Expression::parse(sum), AggregateScope::Group};
    const Use page{Expression::parse(sum), AggregateScope::Page};
    const Use report{Expression::parse(sum), AggregateScope::Report};
    const std::vector<AggregateUse> uses{useOf(band, rows, group), useOf(inGroup, rows, group),
                                         useOf(page, rows, group), useOf(report, rows, group)};
    const struct {
        const char* restart;
        double band, group, page, report; // after the restart and one more row of 1
    } cases[] = {
        {"band", 1, 111, 111, 111},
        {"group", 111, 1, 111, 111},
        {"page", 111, 111, 1, 111},
    };
    for (const auto& c : cases) {
        Aggregates totals(uses);
        Amounts scope;
        for (double amount : {10.0, 100.0}) {
            scope.current = amount;
            totals.count(rows, scope);
        }
        const std::string what = c.restart;
        if (what == "band")
            totals.restartBand(rows);
        else if (what == "group")
            totals.restartGroup(group);
        else
            totals.restartPage();
        scope.current = 1;
        totals.count(rows, scope);
        EXPECT_DOUBLE_EQ(totals.result(band.call.root()).toFloat(), c.band) << c.restart;
        EXPECT_DOUBLE_EQ(totals.result(inGroup.call.root()).toFloat(), c.group) << c.restart;
        EXPECT_DOUBLE_EQ(totals.result(page.call.root()).toFloat(), c.page) << c.restart;
        EXPECT_DOUBLE_EQ(totals.result(report.call.root()).toFloat(), c.report) << c.restart;
    }
    // Another band's run or group restarts none of these.
    DataBandDef otherRows;
    GroupDef otherGroup;
    Aggregates totals(uses);
    Amounts scope;
    scope.current = 10;
    totals.count(rows, scope);
    totals.restartBand(otherRows);
    totals.restartGroup(otherGroup);
    for (const Use* u : {&band, &inGroup, &page, &report})
        EXPECT_DOUBLE_EQ(totals.result(u->call.root()).toFloat(), 10);

    // A page's least and greatest amounts read 0 until a row of the page is
    // counted, whatever the page before held.
    for (const char* call : {"Min(<Rows.\"amount\">, Row)", "Max(<Rows.\"amount\">, Row)"}) {
        const Use pageOnly{Expression::parse(QString::fromUtf8(call)), AggregateScope::Page};
        const std::vector<AggregateUse> one{useOf(pageOnly, rows, group)};
        Aggregates perPage(one);
        scope.current = -10;
        perPage.count(rows, scope);
        scope.current = 10;
        perPage.count(rows, scope);
        perPage.restartPage();
        EXPECT_DOUBLE_EQ(perPage.result(pageOnly.call.root()).toFloat(), 0) << call;
    }
}

} // namespace
