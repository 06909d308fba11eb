#pragma once

#include "engine/layout/document.h"

#include <optional>
#include <vector>

namespace jrx::report {

// A band laid out but not yet placed on a page: its items relative to the
// band's top-left corner, in points.
struct LaidOutBand {
    struct Item {
        PageItem item;
        // May be cut where a page ends: a stretching text and its frame, an
        // object growing with its band. Everything else moves whole.
        bool flows = false;
    };
    std::vector<Item> items;
    double height = 0;
};

// The item's box, or for a line the box it spans.
QRectF extentOf(const PageItem& item);

// A band cut where a page ends: the head fills what is left of this page,
// the tail continues at the top of the next.
struct BandCut {
    LaidOutBand head, tail;
};

// Cuts the band so that its head takes at most `room` points. Flowing texts
// are cut between lines (each keeps the whole lines that fit above the cut,
// the rest of its text goes on in the tail); flowing frames and lines are cut
// at the cut, without a closing side there; an item that does not flow is
// never cut: the cut moves up above it and it goes to the tail. Gives nothing
// when no flowing text reaches below the cut (the band is then moved whole,
// not cut) or when no line of text and no whole item would be left in the
// head: the band must then start on the next page, or cannot be printed.
std::optional<BandCut> cutBand(const LaidOutBand& band, double room);

} // namespace jrx::report
