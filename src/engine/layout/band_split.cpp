#include "engine/layout/band_split.h"

#include "engine/text/text_layout.h"

#include <algorithm>
#include <type_traits>

namespace jrx::report {
namespace {

// Layout arithmetic in points leaves rounding dust.
constexpr double kSlack = 0.01;

} // namespace

QRectF extentOf(const PageItem& item)
{
    return std::visit(
        [](const auto& i) {
            if constexpr (std::is_same_v<std::decay_t<decltype(i)>, LineItem>)
                return QRectF(i.line.p1(), i.line.p2()).normalized();
            else
                return i.box;
        },
        item);
}

namespace {

double topOf(const PageItem& item)
{
    return extentOf(item).top();
}

double bottomOf(const PageItem& item)
{
    return extentOf(item).bottom();
}

// Calls f with the box of an item that has one.
template <typename F>
void withBox(PageItem& item, F f)
{
    std::visit(
        [&](auto& i) {
            if constexpr (!std::is_same_v<std::decay_t<decltype(i)>, LineItem>)
                f(i.box);
        },
        item);
}

PageItem movedUp(PageItem item, double by)
{
    if (auto* l = std::get_if<LineItem>(&item))
        l->line.translate(0, -by);
    withBox(item, [&](QRectF& box) { box.translate(0, -by); });
    return item;
}

// The part of a flowing frame, fill or line above the cut, and the part
// below it, which starts at the top of the tail.
std::pair<PageItem, PageItem> cutAcross(const PageItem& item, double cut, double shift)
{
    PageItem head = item, tail = item;
    if (auto* l = std::get_if<LineItem>(&head)) {
        auto* t = std::get_if<LineItem>(&tail);
        const auto below = [&](double y) { return y < cut ? 0.0 : y - shift; };
        l->line = QLineF(l->line.x1(), std::min(l->line.y1(), cut), l->line.x2(), std::min(l->line.y2(), cut));
        t->line = QLineF(t->line.x1(), below(t->line.y1()), t->line.x2(), below(t->line.y2()));
    } else {
        withBox(head, [&](QRectF& box) { box.setBottom(cut); });
        withBox(tail, [&](QRectF& box) { box = QRectF(box.left(), 0, box.width(), box.bottom() - shift); });
        if (auto* b = std::get_if<BoxItem>(&head))
            b->bottom = false; // the frame goes on on the next page
        if (auto* b = std::get_if<BoxItem>(&tail))
            b->top = false;
    }
    return {head, tail};
}

// Whether the item shows anything of its own: flowing frames and lines only
// accompany a text.
bool shows(const LaidOutBand::Item& i)
{
    const auto* text = std::get_if<TextItem>(&i.item);
    return !i.flows || (text && !text->text.isEmpty());
}

// A flowing text that crosses the cut: how many of its lines stay above it.
struct TextCut {
    size_t item;
    int keptLines;
    double end; // where the kept lines end (the text's top when none is kept)
};

} // namespace

std::optional<BandCut> cutBand(const LaidOutBand& band, double room)
{
    // An item that does not flow is never cut: the cut moves above it (which
    // may bring it above another such item, so until none is crossed).
    double cut = room;
    for (bool moved = true; moved;) {
        moved = false;
        for (const LaidOutBand::Item& i : band.items) {
            if (!i.flows && topOf(i.item) < cut - kSlack && bottomOf(i.item) > cut + kSlack) {
                cut = topOf(i.item);
                moved = true;
            }
        }
    }
    if (cut <= kSlack)
        return std::nullopt;

    bool headShows = false; // a line of text or a whole item stays above the cut
    double shift = cut; // how far the tail's items move up
    std::vector<TextCut> texts;
    for (size_t n = 0; n < band.items.size(); ++n) {
        const LaidOutBand::Item& i = band.items[n];
        const auto* text = std::get_if<TextItem>(&i.item);
        if (bottomOf(i.item) <= cut + kSlack) {
            headShows |= shows(i);
            continue;
        }
        if (topOf(i.item) >= cut - kSlack || !text || text->text.isEmpty())
            continue;
        const std::vector<TextLayouts::Line> lines = TextLayouts::shared().lines(*text);
        int kept = 0;
        while (kept < int(lines.size()) && text->box.top() + lines[size_t(kept)].bottom <= cut + kSlack)
            ++kept;
        headShows |= kept > 0;
        if (kept == int(lines.size()))
            continue; // the text fits; only its box reaches below the cut
        const double end = kept > 0 ? text->box.top() + lines[size_t(kept) - 1].bottom : text->box.top();
        if (kept > 0)
            shift = std::min(shift, end);
        texts.push_back({n, kept, end});
    }
    if (!headShows || texts.empty())
        return std::nullopt;

    BandCut out;
    out.head.height = cut;
    out.tail.height = band.height - shift;
    const auto addToTail = [&](PageItem item) {
        out.tail.height = std::max(out.tail.height, bottomOf(item));
        out.tail.items.push_back({std::move(item), true});
    };
    for (size_t n = 0; n < band.items.size(); ++n) {
        const LaidOutBand::Item& i = band.items[n];
        if (bottomOf(i.item) <= cut + kSlack) {
            out.head.items.push_back(i);
        } else if (topOf(i.item) >= cut - kSlack) {
            out.tail.items.push_back({movedUp(i.item, shift), i.flows});
        } else if (const auto t =
                       std::find_if(texts.begin(), texts.end(), [&](const TextCut& c) { return c.item == n; });
                   t != texts.end()) {
            const TextItem& text = std::get<TextItem>(i.item);
            TextItem head = text, tail = text;
            head.vAlign = tail.vAlign = VAlign::Top;
            if (t->keptLines > 0) {
                std::tie(head.text, tail.text) = TextLayouts::shared().cutBeforeLine(text, t->keptLines);
                head.box.setBottom(t->end);
                out.head.items.push_back({head, true});
            }
            const double top = std::max(0.0, t->end - shift);
            tail.box = QRectF(text.box.left(), top, text.box.width(), text.box.bottom() - t->end);
            addToTail(tail);
        } else {
            auto [head, tail] = cutAcross(i.item, cut, shift);
            out.head.items.push_back({std::move(head), true});
            if (!std::holds_alternative<TextItem>(tail)) // a text that fits stays whole in the head
                addToTail(std::move(tail));
        }
    }
    return out;
}

} // namespace jrx::report
