#pragma once

#include "engine/expression/expression.h"
#include "engine/template/compiled_template.h"

#include <QHash>
#include <vector>

namespace jrx::report {

// The running values of a template's aggregate calls (Sum, Count, Avg, Min,
// Max): the rows each has counted so far, restarted where its scope begins.
class Aggregates {
public:
    // `uses` must outlive this.
    explicit Aggregates(const std::vector<AggregateUse>& uses);
    Aggregates(const Aggregates&) = delete;
    Aggregates& operator=(const Aggregates&) = delete;

    // The value of the call `node` so far; the empty value for a node that
    // is none of the uses.
    Value result(const ExprNode& node) const;

    // Start again from nothing: those counted by each run of `rows`, each
    // group `group`, each page.
    void restartBand(const DataBandDef& rows);
    void restartGroup(const GroupDef& group);
    void restartPage();

    // Counts the current row of `rows` in every aggregate over it, its
    // argument evaluated in `scope`; raises what the evaluation raises. What
    // the totals were before is kept until the next row, for takeBackRow().
    void count(const DataBandDef& rows, EvalScope& scope);

    // Undoes the last count(): the row moves to the next page, and the page
    // it leaves shows exactly the rows printed on it and before it.
    void takeBackRow();

private:
    struct Accumulator {
        const AggregateUse* use = nullptr;
        double sum = 0;
        qint64 count = 0;
        double min = 0, max = 0;

        void reset();
        void add(double v);
        Value result() const;
    };

    template <typename Pred>
    void restartWhere(Pred pred);

    std::vector<Accumulator> m_accumulators;
    QHash<const DataBandDef*, std::vector<Accumulator*>> m_countedBy;
    std::vector<std::pair<Accumulator*, Accumulator>> m_beforeRow;
};

} // namespace jrx::report
