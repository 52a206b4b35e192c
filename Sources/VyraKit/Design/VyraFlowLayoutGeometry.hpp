#pragma once
// The arithmetic of the wrapping flow layout, apart from any widget: subviews laid out left to right at their
// ideal sizes, a new row whenever the next one would not fit.

#include <optional>
#include <vector>

namespace vyra {

struct VyraFlowSize {
    double width = 0;
    double height = 0;

    bool operator==(const VyraFlowSize&) const = default;
};

struct VyraFlowRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const VyraFlowRect&) const = default;
};

struct VyraFlowLayoutGeometry {
    double spacing = 8;      // gap between neighbours in a row
    double lineSpacing = 8;  // gap between rows

    // The size the items need within `proposedWidth` (none: unbounded, so one row). A finite proposal is reported
    // as the width; an unbounded one reports the widest row, without a trailing gap.
    VyraFlowSize measure(const std::vector<VyraFlowSize>& items, std::optional<double> proposedWidth) const;

    // The items' frames within `bounds`, each at its ideal size. A row never starts with a wrap, so an item wider
    // than the bounds stands alone at the leading edge; an overshoot of up to half a point stays on its row, which
    // measuring does not allow.
    std::vector<VyraFlowRect> place(const std::vector<VyraFlowSize>& items, const VyraFlowRect& bounds) const;
};

}  // namespace vyra
