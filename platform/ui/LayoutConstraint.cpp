/*
 * Builds constraints, runs activation and the pending mechanism, and supplies message text and the
 * mapping from layout attributes to solver expressions. Activating marks a constraint pending and
 * has the views owning its items keep it. installIfReady installs it on the nearest common
 * ancestor once both items are owned and share a tree, or drops it if an item has died. firstItem
 * and secondItem report an item only while its weak handle is live. setConstant and setPriority
 * bump a revision that the layout engine compares to decide what to re-add.
 */
#include "platform/ui/LayoutConstraint.h"

#include <cstdio>

#include "platform/foundation/Log.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// The text for each attribute used by description(); notAnAttribute and any value outside the enum
// fall through to the same text.
const char* attributeName(LayoutAttribute a) {
    switch (a) {
    case LayoutAttribute::left: return "left";
    case LayoutAttribute::right: return "right";
    case LayoutAttribute::top: return "top";
    case LayoutAttribute::bottom: return "bottom";
    case LayoutAttribute::leading: return "leading";
    case LayoutAttribute::trailing: return "trailing";
    case LayoutAttribute::width: return "width";
    case LayoutAttribute::height: return "height";
    case LayoutAttribute::centerX: return "centerX";
    case LayoutAttribute::centerY: return "centerY";
    case LayoutAttribute::notAnAttribute: break;
    }
    return "notAnAttribute";
}

// Formats an item as <View:address 'identifier'> or <LayoutGuide:address>; any item that is not a
// View is labelled as a guide.
std::string itemName(LayoutItem* item) {
    if (!item) return "nil";
    char buffer[64];
    const View* view = dynamic_cast<const View*>(item);
    std::string kind = view ? "View" : "LayoutGuide";
    std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(item));
    std::string name = "<" + kind + ":" + buffer;
    if (view && !view->accessibilityIdentifier().empty()) name += " '" + view->accessibilityIdentifier() + "'";
    return name + ">";
}

// The nearest view that contains both (a guide counts as its owning view).
View* commonAncestor(View* a, View* b) {
    // A constant-only constraint needs only its own view. Otherwise the walk goes up from a,
    // itself included, to the first view that is b or contains b: siblings under P give P, and a
    // view with its child gives the view. Views in separate trees give null, and the constraint
    // keeps waiting.
    if (!b) return a;
    for (View* x = a; x; x = x->superview())
        if (b == x || b->isDescendantOf(x)) return x;
    return nullptr;
}

}  // namespace

LayoutConstraint::LayoutConstraint(LayoutItem* first, LayoutAttribute firstAttribute, LayoutRelation relation,
                                   LayoutItem* second, LayoutAttribute secondAttribute, double multiplier,
                                   double constant)
    : firstRaw_(first),
      secondRaw_(second),
      firstAttribute_(firstAttribute),
      secondAttribute_(second ? secondAttribute : LayoutAttribute::notAnAttribute),
      relation_(relation),
      multiplier_(multiplier),
      constant_(constant) {
    // weak_from_this yields an empty handle while the item is not yet held by a shared_ptr, for
    // example inside its constructor; itemOwned refills it later.
    if (first) first_ = first->weak_from_this();
    if (second) second_ = second->weak_from_this();
}

LayoutConstraintPtr LayoutConstraint::make(LayoutItem* first, LayoutAttribute firstAttribute, LayoutRelation relation,
                                           LayoutItem* second, LayoutAttribute secondAttribute, double multiplier,
                                           double constant) {
    return std::make_shared<LayoutConstraint>(first, firstAttribute, relation, second, secondAttribute, multiplier,
                                              constant);
}

// An empty handle also counts as expired, so an item that was never owned reads as null here too.
LayoutItem* LayoutConstraint::firstItem() const { return first_.expired() ? nullptr : firstRaw_; }
LayoutItem* LayoutConstraint::secondItem() const { return second_.expired() ? nullptr : secondRaw_; }

// Null entries are skipped in each of these overloads.
void LayoutConstraint::activate(std::initializer_list<LayoutConstraintPtr> constraints) {
    for (const auto& c : constraints)
        if (c) c->setActive(true);
}
void LayoutConstraint::activate(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& c : constraints)
        if (c) c->setActive(true);
}
void LayoutConstraint::deactivate(std::initializer_list<LayoutConstraintPtr> constraints) {
    for (const auto& c : constraints)
        if (c) c->setActive(false);
}
void LayoutConstraint::deactivate(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& c : constraints)
        if (c) c->setActive(false);
}

namespace {
// Counts constraints whose pending_ is set; only setPending changes it, so it matches
// pendingCount.
std::size_t pendingConstraints = 0;  // main thread only

// A weak reference made before its item was owned: the item's raw pointer cannot be vouched for.
bool neverOwned(const std::weak_ptr<LayoutItem>& w) {
    // owner_before is false both ways only when w shares no control block with an empty handle,
    // meaning w was never bound to an owner. A handle whose item has since died keeps its block,
    // so it does not count.
    const std::weak_ptr<LayoutItem> empty;
    return !w.owner_before(empty) && !empty.owner_before(w);
}
}  // namespace

std::size_t LayoutConstraint::pendingCount() { return pendingConstraints; }

// isActive covers both installed and pending, so a repeated activate or deactivate returns here.
void LayoutConstraint::setActive(bool active) {
    View::requireMainThread();
    if (active == isActive()) return;
    if (!active) {
        // A pending constraint is not yet in any view's constraints(), so it only has to leave the
        // views keeping it. Only live items are visited, because a dead item's view is gone.
        if (pending_) {
            for (bool first : {true, false})
                if (View* v = owningViewIfAlive(first)) v->dropPendingConstraint(this);
            setPending(false);
            return;
        }
        // installedOn_ is set here, because a constraint that is neither pending nor installed
        // returned above.
        installedOn_->uninstallConstraint(this);
        return;
    }
    // Until both views are owned and share a tree, the views keep the constraint. A view still
    // inside its constructor is alive, so its raw pointer may be used here.
    auto self = shared_from_this();
    // Set before installIfReady, which drops a constraint that is not pending.
    setPending(true);
    // Uses the raw pointers, as the comment above allows for an item still being built; a guide's
    // constraint is kept by the guide's owning view.
    if (firstRaw_) firstRaw_->owningLayoutView()->keepPendingConstraint(self);
    if (secondRaw_) secondRaw_->owningLayoutView()->keepPendingConstraint(self);
    installIfReady();
}

// The global count changes only on a real transition, so repeated calls cannot skew pendingCount.
void LayoutConstraint::setPending(bool pending) {
    if (pending == pending_) return;
    pending_ = pending;
    if (pending)
        ++pendingConstraints;
    else
        --pendingConstraints;
}

// Null when the item has died or was never owned, so callers never reach a view through a stale
// pointer.
View* LayoutConstraint::owningViewIfAlive(bool first) const {
    LayoutItem* item = first ? firstItem() : secondItem();
    return item ? item->owningLayoutView() : nullptr;
}

// Called once a view gains a shared owner. It fills any weak handle that was left empty because
// the constraint was made before then, and checks both sides in case the view is named twice.
void LayoutConstraint::itemOwned(View* view) {
    LayoutItem* item = view;
    if (firstRaw_ == item && neverOwned(first_)) first_ = view->weak_from_this();
    if (secondRaw_ == item && neverOwned(second_)) second_ = view->weak_from_this();
}

void LayoutConstraint::itemGone() {
    // The other view may still list it; a constraint that is no longer pending leaves its list
    // at the next try.
    setPending(false);
}

// Checks run in this order: not pending leaves the lists; an item not yet owned waits; a dead item
// drops the constraint; no common ancestor waits. Otherwise the constraint leaves the lists, stops
// pending and is installed on the ancestor.
void LayoutConstraint::installIfReady() {
    // Keeps this constraint alive while leave() removes it from views that may hold its last
    // handles.
    auto self = shared_from_this();
    auto leave = [&] {
        for (bool first : {true, false})
            if (View* v = owningViewIfAlive(first)) v->dropPendingConstraint(this);
    };
    if (!pending_) {
        leave();
        return;
    }
    // Waits without leaving, so the views still keep it and can try again later.
    if ((firstRaw_ && neverOwned(first_)) || (secondRaw_ && neverOwned(second_))) return;
    if (!firstItem() || (secondRaw_ && !secondItem())) {
        // A view it names is gone: the constraint goes with it.
        leave();
        setPending(false);
        return;
    }
    View* a = firstItem()->owningLayoutView();
    View* b = secondItem() ? secondItem()->owningLayoutView() : nullptr;
    View* ancestor = commonAncestor(a, b);
    if (!ancestor) return;
    // Leaves the views and clears pending before installConstraint, so the ancestor receives a
    // constraint that no view still keeps as pending.
    leave();
    setPending(false);
    ancestor->installConstraint(self);
}

void LayoutConstraint::setConstant(double constant) {
    if (constant == constant_) return;
    constant_ = constant;
    changed();
}

void LayoutConstraint::setPriority(LayoutPriority priority) {
    // Priorities are compared on rawValue alone.
    if (priority.rawValue == priority_.rawValue) return;
    priority_ = priority;
    changed();
}

// The new revision makes the engine drop and re-translate this constraint at its next sync. A
// constraint that is not installed only records the revision.
void LayoutConstraint::changed() {
    ++revision_;
    if (installedOn_) installedOn_->layoutEngineDirty();
}

std::string LayoutConstraint::description() const {
    // Indexed by relation + 1: lessThanOrEqual (-1) picks "<=", equal picks "==" and
    // greaterThanOrEqual picks ">=".
    static const char* relations[] = {"<=", "==", ">="};
    std::string text = itemName(firstItem()) + "." + attributeName(firstAttribute_) + " " +
                       relations[static_cast<int>(relation_) + 1] + " ";
    char number[64];
    // A constant-only constraint prints as "x.width == 24". Otherwise a multiplier of 1 and a
    // constant of 0 are left out, and a negative constant prints with a minus sign, as in "a.left
    // == b.right - 8".
    bool hasSecond = secondAttribute_ != LayoutAttribute::notAnAttribute;
    if (hasSecond) {
        text += itemName(secondItem()) + "." + attributeName(secondAttribute_);
        if (multiplier_ != 1) {
            std::snprintf(number, sizeof number, " * %g", multiplier_);
            text += number;
        }
        if (constant_ != 0) {
            std::snprintf(number, sizeof number, " %s %g", constant_ < 0 ? "-" : "+",
                          constant_ < 0 ? -constant_ : constant_);
            text += number;
        }
    } else {
        std::snprintf(number, sizeof number, "%g", constant_);
        text += number;
    }
    // Required priority (1000) is left out, while 750 appends " @750".
    if (priority_.rawValue < 1000) {
        std::snprintf(number, sizeof number, " @%g", double(priority_.rawValue));
        text += number;
    }
    if (!identifier_.empty()) text += " '" + identifier_ + "'";
    return text;
}

LayoutConstraintPtr LayoutAnchorBase::make(LayoutRelation relation, const LayoutAnchorBase* other, double multiplier,
                                           double constant) const {
    // Copies the item and attribute out of both anchors; the anchors themselves are not kept.
    return LayoutConstraint::make(item_, attribute_, relation, other ? other->item_ : nullptr,
                                  other ? other->attribute_ : LayoutAttribute::notAnAttribute, multiplier, constant);
}

// Each attribute becomes a linear expression over the item's left, top, width and height
// variables; for example, centerX = left + 0.5 * width.
SolverExpression LayoutItem::expressionFor(LayoutAttribute attribute, bool rightToLeft) const {
    const Variables& v = variables_;
    switch (attribute) {
    case LayoutAttribute::left: return v.left;
    case LayoutAttribute::right: return SolverExpression(v.left) + v.width;
    case LayoutAttribute::top: return v.top;
    case LayoutAttribute::bottom: return SolverExpression(v.top) + v.height;
    case LayoutAttribute::width: return v.width;
    case LayoutAttribute::height: return v.height;
    case LayoutAttribute::centerX: return SolverExpression(v.left) + SolverExpression(v.width, 0.5);
    case LayoutAttribute::centerY: return SolverExpression(v.top) + SolverExpression(v.height, 0.5);
    // Right to left, leading is the right edge measured leftwards: a.leading = b.leading + 8
    // then puts a's right edge 8 left of b's.
    case LayoutAttribute::leading:
        // Right to left, leading is -(left + width), the negated right edge, and trailing is
        // -left, so larger values move leftwards.
        return rightToLeft ? SolverExpression(v.left, -1) - SolverExpression(v.width) : SolverExpression(v.left);
    case LayoutAttribute::trailing:
        return rightToLeft ? SolverExpression(v.left, -1) : SolverExpression(v.left) + v.width;
    case LayoutAttribute::notAnAttribute: break;
    }
    // notAnAttribute yields an empty expression.
    return {};
}

// Both frames come from absolute solved variables, so a guide at absolute x 30 in a view at x 10
// reports x 20. A guide with no owning view gives an empty rect.
Rect LayoutGuide::layoutFrame() const {
    if (!owningView_) return {};
    const Variables& g = layoutVariables();
    const Variables& v = owningView_->layoutVariables();
    return {g.left.value() - v.left.value(), g.top.value() - v.top.value(), g.width.value(), g.height.value()};
}

}  // namespace platform
