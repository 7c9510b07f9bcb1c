#pragma once
// The constraints nearly every screen writes, in one call each:
//
//   pinEdges(*grid, root);                                           // all four edges, flush
//   pin(*header, root.safeAreaLayoutGuide(), {.top = 16, .leading = 16, .trailing = 16});
//   fillBelow(*table, *header, root, 8);                             // below header, to the bottom
//   centerIn(*spinner, *image);
//   fixSize(*icon, {24, 24});
//
// Each helper turns off the view's translatesAutoresizingMaskIntoConstraints, activates the
// constraints it makes and returns them by name, so a caller can keep one to change its constant
// or deactivate them all. Insets are distances inward from the target's edges (positive numbers on
// every side); leading and trailing follow the layout direction. `to` / `in` is any layout item: a
// view (usually the superview) or a layout guide such as the safe area. Like any constraint, these
// may be made in a constructor or before the views share a tree (they wait until they do).
// Main thread only.
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutItem.h"

namespace platform {

class View;

// The constraints a helper activated; those it did not make stay null.
struct PinnedConstraints {
    LayoutConstraintPtr top, leading, bottom, trailing;
    LayoutConstraintPtr centerX, centerY;
    LayoutConstraintPtr width, height;
    // The ones made, in the order above (for LayoutConstraint::deactivate).
    std::vector<LayoutConstraintPtr> all() const;
};

// Which edges `pin` holds, each with its inset; an edge left empty is not constrained.
struct PinInsets {
    std::optional<double> top, leading, bottom, trailing;
};

// Pins all four edges of `view` to those of `to`, `insets.left` and `insets.right` as the leading
// and trailing insets.
PinnedConstraints pinEdges(View& view, LayoutItem& to, const EdgeInsets& insets = {});
// Pins only the edges given.
PinnedConstraints pin(View& view, LayoutItem& to, const PinInsets& edges);
// Fills `container` from `spacing` points below `above` down to its bottom, edge to edge.
PinnedConstraints fillBelow(View& view, LayoutItem& above, LayoutItem& container, double spacing = 0);
// Centres `view` in `in`, moved by `offset`.
PinnedConstraints centerIn(View& view, LayoutItem& in, Point offset = {});
// Gives `view` a fixed width and height.
PinnedConstraints fixSize(View& view, Size size);

}  // namespace platform
