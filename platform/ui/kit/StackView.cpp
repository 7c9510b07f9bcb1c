/*
 * Lays out its arranged subviews by building its own constraints in updateConstraints and throwing
 * the previous set away each time. The setters and the list edits only ask for a constraint
 * update, so several changes are rebuilt once. The hidden state of each item is recorded when the
 * constraints are built. layoutSubviews compares it against the current state, so showing or
 * hiding an item also triggers a rebuild. Only visible items are chained along the axis, aligned
 * across it and sized by the distribution.
 */
#include "platform/ui/kit/StackView.h"

#include <algorithm>

#include "platform/ui/LayoutAnchor.h"

namespace platform {

StackView::StackView(const std::vector<std::shared_ptr<View>>& arrangedSubviews) {
    for (auto& v : arrangedSubviews) addArrangedSubview(v);
}

void StackView::addArrangedSubview(std::shared_ptr<View> view) {
    insertArrangedSubview(std::move(view), arranged_.size());
}

void StackView::insertArrangedSubview(std::shared_ptr<View> view, std::size_t at) {
    if (!view) return;
    // Removing the view first makes a repeated insert move it rather than list it twice.
    removeArrangedSubview(view.get());
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A view that is already a subview stays where it is in the subview order.
    if (view->superview() != this) addSubview(view);
    // The index is limited to the end: inserting at 10 into three items appends.
    arranged_.insert(arranged_.begin() + static_cast<long>(std::min(at, arranged_.size())), view);
    rebuild();
}

void StackView::removeArrangedSubview(const View* view) {
    auto it = std::find_if(arranged_.begin(), arranged_.end(), [&](const auto& v) { return v.get() == view; });
    if (it == arranged_.end()) return;
    arranged_.erase(it);
    rebuild();
}

void StackView::willRemoveSubview(View* subview) {
    View::willRemoveSubview(subview);
    // Removing an arranged view from the view tree also stops arranging it.
    auto it = std::find_if(arranged_.begin(), arranged_.end(), [&](const auto& v) { return v.get() == subview; });
    if (it != arranged_.end()) {
        arranged_.erase(it);
        rebuild();
    }
}

void StackView::setAxis(LayoutConstraintAxis axis) {
    axis_ = axis;
    rebuild();
}
void StackView::setSpacing(double spacing) {
    spacing_ = spacing;
    rebuild();
}
void StackView::setDistribution(StackViewDistribution distribution) {
    distribution_ = distribution;
    rebuild();
}
void StackView::setAlignment(StackViewAlignment alignment) {
    alignment_ = alignment;
    rebuild();
}

// Only marks the constraints as out of date, so several changes cost one rebuild.
void StackView::rebuild() { setNeedsUpdateConstraints(); }

// One flag per arranged view, in order; madeFor_ keeps the flags the current constraints were
// built for.
std::vector<bool> StackView::hiddenSignature() const {
    std::vector<bool> sig;
    for (auto& v : arranged_) sig.push_back(v->isHidden());
    return sig;
}

void StackView::layoutSubviews() {
    // Showing or hiding an arranged subview changes the arrangement on the next pass.
    if (hiddenSignature() != madeFor_) setNeedsUpdateConstraints();
    View::layoutSubviews();
}

void StackView::updateConstraints() {
    // The previous set is deactivated before the new one is made, so old and new constraints never
    // conflict.
    LayoutConstraint::deactivate(made_);
    made_.clear();
    madeFor_ = hiddenSignature();
    std::vector<View*> items;
    for (auto& v : arranged_)
        if (!v->isHidden()) items.push_back(v.get());
    bool horizontal = axis_ == LayoutConstraintAxis::horizontal;
    // Priority 1000 (required) unless the caller gives another.
    auto add = [&](LayoutConstraintPtr c, float priority = 1000) {
        c->setPriority(priority);
        made_.push_back(std::move(c));
    };

    for (std::size_t i = 0; i < items.size(); ++i) {
        View* v = items[i];
        // Along the axis.
        if (horizontal) {
            // Example, horizontal with spacing 8: first.leading = stack.leading, second.leading =
            // first.trailing + 8, and last.trailing = stack.trailing.
            if (i == 0)
                add(v->leadingAnchor().constraintEqualTo(leadingAnchor()));
            else
                add(v->leadingAnchor().constraintEqualTo(items[i - 1]->trailingAnchor(), spacing_));
            if (i + 1 == items.size()) add(v->trailingAnchor().constraintEqualTo(trailingAnchor()));
        } else {
            if (i == 0)
                add(v->topAnchor().constraintEqualTo(topAnchor()));
            else
                add(v->topAnchor().constraintEqualTo(items[i - 1]->bottomAnchor(), spacing_));
            if (i + 1 == items.size()) add(v->bottomAnchor().constraintEqualTo(bottomAnchor()));
        }
        // Across it: the item's start, end and centre anchors against the stack's.
        const bool startAligned = alignment_ == StackViewAlignment::leading || alignment_ == StackViewAlignment::top;
        const bool endAligned = alignment_ == StackViewAlignment::trailing || alignment_ == StackViewAlignment::bottom;
        auto alignAcross = [&](auto start, auto end, auto center, auto ownStart, auto ownEnd, auto ownCenter) {
            switch (alignment_) {
            case StackViewAlignment::fill:
                add(start.constraintEqualTo(ownStart));
                add(end.constraintEqualTo(ownEnd));
                break;
            case StackViewAlignment::center:
                add(center.constraintEqualTo(ownCenter));
                // Centred items may be smaller than the stack but must stay inside it.
                add(start.constraintGreaterThanOrEqualTo(ownStart));
                add(end.constraintLessThanOrEqualTo(ownEnd));
                break;
            // Start alignment matches leading or top and end alignment matches trailing or bottom,
            // whatever the axis.
            default:
                if (startAligned) {
                    add(start.constraintEqualTo(ownStart));
                    add(end.constraintLessThanOrEqualTo(ownEnd));
                } else if (endAligned) {
                    add(end.constraintEqualTo(ownEnd));
                    add(start.constraintGreaterThanOrEqualTo(ownStart));
                }
            }
        };
        if (horizontal)
            alignAcross(v->topAnchor(), v->bottomAnchor(), v->centerYAnchor(), topAnchor(), bottomAnchor(),
                        centerYAnchor());
        else
            alignAcross(v->leadingAnchor(), v->trailingAnchor(), v->centerXAnchor(), leadingAnchor(), trailingAnchor(),
                        centerXAnchor());
    }
    // Without a size of its own across the axis, the stack hugs its largest item.
    if (!items.empty() && alignment_ != StackViewAlignment::fill)
        add(horizontal ? heightAnchor().constraintEqualToConstant(0) : widthAnchor().constraintEqualToConstant(0), 49);

    // fillEqually gives every item the first item's length, as a required constraint.
    if (items.size() > 1 && distribution_ == StackViewDistribution::fillEqually) {
        for (std::size_t i = 1; i < items.size(); ++i)
            add(horizontal ? items[i]->widthAnchor().constraintEqualTo(items[0]->widthAnchor())
                           : items[i]->heightAnchor().constraintEqualTo(items[0]->heightAnchor()));
    } else if (items.size() > 1 && distribution_ == StackViewDistribution::fillProportionally) {
        auto measure = [&](View* v) {
            Size s = v->intrinsicContentSize();
            return horizontal ? s.width : s.height;
        };
        // Example: intrinsic widths 50 and 100 make the second item twice the first's width.
        // Priority 999 lets required constraints win. If any item has no positive intrinsic
        // length, no ratio is added.
        double base = measure(items[0]);
        bool usable = base > 0;
        for (View* v : items) usable = usable && measure(v) > 0;
        if (usable)
            for (std::size_t i = 1; i < items.size(); ++i)
                add(horizontal
                        ? items[i]->widthAnchor().constraintEqualTo(items[0]->widthAnchor(), measure(items[i]) / base)
                        : items[i]->heightAnchor().constraintEqualTo(items[0]->heightAnchor(),
                                                                     measure(items[i]) / base),
                    999);
    }
    // The new set is activated before the base class's pass, which finishes the update.
    LayoutConstraint::activate(made_);
    View::updateConstraints();
}

}  // namespace platform
