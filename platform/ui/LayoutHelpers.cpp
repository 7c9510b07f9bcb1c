/*
 * Builds the usual constraint sets declared in the header. Each public helper makes only the
 * anchor constraints it needs into a PinnedConstraints and passes it to activated(). activated()
 * turns off the view's autoresizing translation, activates the whole set at once and returns it.
 * pinEdges only maps EdgeInsets onto pin's optional edges, so both share one path.
 */
#include "platform/ui/LayoutHelpers.h"

#include "platform/ui/View.h"

namespace platform {

// Collects the non-null members in field order (top, leading, bottom, trailing, centerX, centerY,
// width, height); a pin with only top and trailing gives two entries.
std::vector<LayoutConstraintPtr> PinnedConstraints::all() const {
    std::vector<LayoutConstraintPtr> made;
    for (const auto* c : {&top, &leading, &bottom, &trailing, &centerX, &centerY, &width, &height})
        if (*c) made.push_back(*c);
    return made;
}

namespace {

// Translation goes off before activation, so the view's frame stops producing generated
// constraints alongside the new ones. The set is returned as made, so callers hold the very
// pointers that were activated.
PinnedConstraints activated(View& view, PinnedConstraints made) {
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate(made.all());
    return made;
}

}  // namespace

PinnedConstraints pinEdges(View& view, LayoutItem& to, const EdgeInsets& insets) {
    return pin(view, to,
               {.top = insets.top, .leading = insets.left, .bottom = insets.bottom, .trailing = insets.right});
}

PinnedConstraints pin(View& view, LayoutItem& to, const PinInsets& edges) {
    PinnedConstraints made;
    if (edges.top) made.top = view.topAnchor().constraintEqualTo(to.topAnchor(), *edges.top);
    if (edges.leading) made.leading = view.leadingAnchor().constraintEqualTo(to.leadingAnchor(), *edges.leading);
    // Bottom and trailing insets are negated because each constraint reads view.edge = to.edge +
    // constant: a bottom inset of 8 gives constant -8, putting the view's bottom 8 points above
    // the target's.
    if (edges.bottom) made.bottom = view.bottomAnchor().constraintEqualTo(to.bottomAnchor(), -*edges.bottom);
    if (edges.trailing) made.trailing = view.trailingAnchor().constraintEqualTo(to.trailingAnchor(), -*edges.trailing);
    return activated(view, std::move(made));
}

PinnedConstraints fillBelow(View& view, LayoutItem& above, LayoutItem& container, double spacing) {
    PinnedConstraints made;
    // Only top refers to above; the other three edges use container, so the view spans the
    // container's full width and ends at its bottom, starting spacing points below above's bottom
    // edge.
    made.top = view.topAnchor().constraintEqualTo(above.bottomAnchor(), spacing);
    made.leading = view.leadingAnchor().constraintEqualTo(container.leadingAnchor());
    made.bottom = view.bottomAnchor().constraintEqualTo(container.bottomAnchor());
    made.trailing = view.trailingAnchor().constraintEqualTo(container.trailingAnchor());
    return activated(view, std::move(made));
}

PinnedConstraints centerIn(View& view, LayoutItem& in, Point offset) {
    PinnedConstraints made;
    made.centerX = view.centerXAnchor().constraintEqualTo(in.centerXAnchor(), offset.x);
    made.centerY = view.centerYAnchor().constraintEqualTo(in.centerYAnchor(), offset.y);
    return activated(view, std::move(made));
}

PinnedConstraints fixSize(View& view, Size size) {
    PinnedConstraints made;
    made.width = view.widthAnchor().constraintEqualToConstant(size.width);
    made.height = view.heightAnchor().constraintEqualToConstant(size.height);
    return activated(view, std::move(made));
}

}  // namespace platform
