#include "engine/expression/aggregates.h"

#include <algorithm>

namespace jrx::report {

void Aggregates::Accumulator::reset()
{
    sum = 0, count = 0, min = 0, max = 0;
}

void Aggregates::Accumulator::add(double v)
{
    min = count == 0 ? v : std::min(min, v);
    max = count == 0 ? v : std::max(max, v);
    sum += v;
    ++count;
}

Value Aggregates::Accumulator::result() const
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

Aggregates::Aggregates(const std::vector<AggregateUse>& uses)
{
    for (const AggregateUse& use : uses)
        m_accumulators.push_back({&use});
    for (Accumulator& a : m_accumulators)
        m_countedBy[a.use->counted].push_back(&a);
}

Value Aggregates::result(const ExprNode& node) const
{
    for (const Accumulator& a : m_accumulators)
        if (a.use->node == &node)
            return a.result();
    return {};
}

template <typename Pred>
void Aggregates::restartWhere(Pred pred)
{
    for (Accumulator& a : m_accumulators)
        if (pred(*a.use))
            a.reset();
}

void Aggregates::restartBand(const DataBandDef& rows)
{
    restartWhere([&](const AggregateUse& u) { return u.scope == AggregateScope::Band && u.resetBand == &rows; });
}

void Aggregates::restartGroup(const GroupDef& group)
{
    restartWhere([&](const AggregateUse& u) { return u.scope == AggregateScope::Group && u.resetGroup == &group; });
}

void Aggregates::restartPage()
{
    restartWhere([](const AggregateUse& u) { return u.scope == AggregateScope::Page; });
}

void Aggregates::count(const DataBandDef& rows, EvalScope& scope)
{
    m_beforeRow.clear();
    const auto it = m_countedBy.constFind(&rows);
    if (it == m_countedBy.constEnd())
        return;
    for (Accumulator* a : *it) {
        m_beforeRow.emplace_back(a, *a);
        if (a->use->kind == AggregateKind::Count)
            a->add(0);
        else
            a->add(evaluateNode(*a->use->node->args[0], scope).toFloat());
    }
}

void Aggregates::takeBackRow()
{
    for (const auto& [accumulator, before] : m_beforeRow)
        *accumulator = before;
}

} // namespace jrx::report
