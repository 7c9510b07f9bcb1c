/*
 * Keeps a constraint solver in step with a view tree and reads frames back from it. sync walks the
 * tree from the root and drops solver rows for views that have left it. It regenerates each view's
 * own rows (frame or autoresizing, intrinsic size, safe-area and margins guides) when the view is
 * marked generatedDirty, and re-adds user constraints whose revision has changed. solveIfNeeded
 * runs sync and the solver only when dirty_ is set. afterSolve then marks views for another pass
 * when a measured width or the safe-area insets have changed, and marks superviews for layout when
 * frames have moved.
 */
#include "platform/ui/LayoutEngine.h"

#include <cmath>
#include <unordered_set>

#include "platform/foundation/Log.h"
#include "platform/ui/RootView.h"

namespace platform {

namespace {

// The strength of every row built from frames, autoresizing and guides; intrinsic-size rows use
// priorities instead.
constexpr double kRequired = strength::required;

// Solved values are compared with a 1e-6 tolerance, so solver rounding noise does not start
// another pass or a relayout.
bool differs(double a, double b) { return std::fabs(a - b) > 1e-6; }
bool differs(const Rect& a, const Rect& b) {
    return differs(a.x(), b.x()) || differs(a.y(), b.y()) || differs(a.width(), b.width()) ||
           differs(a.height(), b.height());
}
bool differs(const EdgeInsets& a, const EdgeInsets& b) {
    return differs(a.top, b.top) || differs(a.left, b.left) || differs(a.bottom, b.bottom) || differs(a.right, b.right);
}

// Depth-first with each parent before its children; views_ keeps this order.
void collect(View& view, std::vector<View*>& out) {
    out.push_back(&view);
    for (const auto& sub : view.subviews()) collect(*sub, out);
}

}  // namespace

LayoutEngine::LayoutEngine(View& root) : root_(root) {}

// Views may outlive the engine. Clearing their back pointer, only where it still names this
// engine, makes a later engine treat them as new.
LayoutEngine::~LayoutEngine() {
    for (auto& [view, list] : generated_)
        if (view->engineState().engine == this) view->engineState().engine = nullptr;
}

bool LayoutEngine::manages(const View& view) const { return generated_.count(const_cast<View*>(&view)) != 0; }

// Removes a destroyed view's generated rows and forces a new sync. That sync drops any user
// constraint whose items are no longer alive.
void LayoutEngine::viewDestroyed(View* view) {
    auto it = generated_.find(view);
    if (it == generated_.end()) return;
    for (const auto& c : it->second) solver_.removeConstraint(c);
    generated_.erase(it);
    dirty_ = true;
}

void LayoutEngine::addOrLog(const SolverConstraint& c) {
    // An unsatisfiable row is logged and left out, and layout goes on without it.
    if (solver_.addConstraint(c) == ConstraintSolver::AddResult::unsatisfiable)
        log("layout: unable to satisfy constraint " + c.label() + "; breaking it");
}

SolverConstraint LayoutEngine::translate(const LayoutConstraint& c) const {
    // Leading and trailing follow the layout direction of the view the constraint is installed on,
    // not the direction of its items.
    bool rtl = c.installedOn() &&
               c.installedOn()->effectiveUserInterfaceLayoutDirection() == UserInterfaceLayoutDirection::rightToLeft;
    SolverExpression lhs = c.firstItem()->expressionFor(c.firstAttribute(), rtl);
    SolverExpression rhs(c.constant());
    // rhs = second * multiplier + constant. With no second item it is just the constant, as in
    // width == 24.
    if (c.secondItem()) rhs = c.secondItem()->expressionFor(c.secondAttribute(), rtl) * c.multiplier() + c.constant();
    SolverRelation relation = c.relation() == LayoutRelation::equal             ? SolverRelation::equal
                              : c.relation() == LayoutRelation::lessThanOrEqual ? SolverRelation::lessOrEqual
                                                                                : SolverRelation::greaterOrEqual;
    return SolverConstraint(std::move(lhs), relation, std::move(rhs), strength::fromPriority(c.priority()),
                            c.description());
}

// Appends to out the rows that a view implies by itself, apart from user constraints.
void LayoutEngine::rebuildGenerated(View& view, std::vector<SolverConstraint>& out) {
    const auto& v = view.layoutVariables();
    auto equal = [&](SolverExpression lhs, SolverExpression rhs, double s, const char* what) {
        out.emplace_back(std::move(lhs), SolverRelation::equal, std::move(rhs), s,
                         std::string("<View:") +
                             (view.accessibilityIdentifier().empty() ? "" : view.accessibilityIdentifier()) + ">." +
                             what);
    };
    View* super = view.superview();
    Rect frame = view.untransformedFrame();
    // The root is pinned at its frame origin. Its size is pinned only when it translates its
    // autoresizing mask; otherwise user constraints size it.
    if (!super) {
        equal(v.left, frame.x(), kRequired, "frame.x");
        equal(v.top, frame.y(), kRequired, "frame.y");
        if (view.translatesAutoresizingMaskIntoConstraints()) {
            equal(v.width, frame.width(), kRequired, "frame.width");
            equal(v.height, frame.height(), kRequired, "frame.height");
        }
    } else if (view.translatesAutoresizingMaskIntoConstraints()) {
        const auto& s = super->layoutVariables();
        AutoresizingMask mask = view.autoresizingMask();
        EdgeInsets margins = view.autoresizingMargins_;
        bool flexW = contains(mask, AutoresizingMask::flexibleWidth);
        bool flexL = contains(mask, AutoresizingMask::flexibleLeftMargin);
        bool flexR = contains(mask, AutoresizingMask::flexibleRightMargin);
        // With a flexible width and a fixed left margin, the width follows the superview: x 10
        // with a right margin of 20 in a 300-wide superview gives a width of 270.
        if (flexW && !flexL) {
            equal(v.left, SolverExpression(s.left) + frame.x(), kRequired, "autoresizing.x");
            equal(v.width, SolverExpression(s.width) - (frame.x() + margins.right), kRequired, "autoresizing.width");
        } else if (flexL && !flexR && !flexW) {
            equal(v.width, frame.width(), kRequired, "autoresizing.width");
            equal(SolverExpression(v.left) + v.width,
                  SolverExpression(s.left) + SolverExpression(s.width) - margins.right, kRequired, "autoresizing.x");
        } else {
            // Every other combination, including no flags and both margins flexible, keeps the
            // frame's x and width.
            equal(v.left, SolverExpression(s.left) + frame.x(), kRequired, "autoresizing.x");
            equal(v.width, frame.width(), kRequired, "autoresizing.width");
        }
        bool flexH = contains(mask, AutoresizingMask::flexibleHeight);
        bool flexT = contains(mask, AutoresizingMask::flexibleTopMargin);
        bool flexB = contains(mask, AutoresizingMask::flexibleBottomMargin);
        // Vertical counterpart of the horizontal cases, using the top, bottom and height flags and
        // the bottom margin.
        if (flexH && !flexT) {
            equal(v.top, SolverExpression(s.top) + frame.y(), kRequired, "autoresizing.y");
            equal(v.height, SolverExpression(s.height) - (frame.y() + margins.bottom), kRequired,
                  "autoresizing.height");
        } else if (flexT && !flexB && !flexH) {
            equal(v.height, frame.height(), kRequired, "autoresizing.height");
            equal(SolverExpression(v.top) + v.height,
                  SolverExpression(s.top) + SolverExpression(s.height) - margins.bottom, kRequired, "autoresizing.y");
        } else {
            equal(v.top, SolverExpression(s.top) + frame.y(), kRequired, "autoresizing.y");
            equal(v.height, frame.height(), kRequired, "autoresizing.height");
        }
    }
    // Intrinsic sizes apply only to views laid out by constraints.
    if (!view.translatesAutoresizingMaskIntoConstraints()) {
        Size size = view.intrinsicContentSize();
        // The height is measured at the width from the previous solve, or 0 before the first
        // solve. afterSolve starts another pass when that width changes.
        if (view.intrinsicHeightDependsOnWidth()) {
            double width = view.engineState().measuredWidth;
            size = view.intrinsicContentSizeForWidth(width > 0 ? width : 0);
        }
        auto intrinsic = [&](const SolverVariable& var, double value, LayoutConstraintAxis axis, const char* what) {
            // A negative intrinsic value adds no rows on that axis.
            if (value < 0) return;
            std::string label = std::string("<View>.intrinsic ") + what;
            // Two rows per axis: var <= value at hugging strength resists growth, and var >= value
            // at compression-resistance strength resists shrinking.
            out.emplace_back(var, SolverRelation::lessOrEqual, value,
                             strength::fromPriority(view.contentHuggingPriority(axis)), label + " hugging");
            out.emplace_back(var, SolverRelation::greaterOrEqual, value,
                             strength::fromPriority(view.contentCompressionResistancePriority(axis)),
                             label + " compression resistance");
        };
        intrinsic(v.width, size.width, LayoutConstraintAxis::horizontal, "width");
        intrinsic(v.height, size.height, LayoutConstraintAxis::vertical, "height");
    }
    // Each guide is the view's rect inset by e: a view 200 wide with left and right insets of 16
    // gives a guide 168 wide starting at left + 16.
    auto guide = [&](LayoutGuide* g, const EdgeInsets& e, const char* what) {
        if (!g) return;
        const auto& gv = g->layoutVariables();
        equal(gv.left, SolverExpression(v.left) + e.left, kRequired, what);
        equal(gv.top, SolverExpression(v.top) + e.top, kRequired, what);
        equal(gv.width, SolverExpression(v.width) - (e.left + e.right), kRequired, what);
        equal(gv.height, SolverExpression(v.height) - (e.top + e.bottom), kRequired, what);
    };
    // The insets are recorded when applied, so afterSolve can tell when they change.
    view.engineState().safeAreaInsets = view.safeAreaInsets();
    guide(view.safeAreaGuide_.get(), view.engineState().safeAreaInsets, "safeAreaLayoutGuide");
    guide(view.marginsGuide_.get(), view.layoutMargins(), "layoutMarginsGuide");
}

void LayoutEngine::sync() {
    // views_ is rebuilt on each sync and is the list that afterSolve walks.
    views_.clear();
    collect(root_, views_);
    std::unordered_set<View*> present(views_.begin(), views_.end());
    // Views that left the tree.
    for (auto it = generated_.begin(); it != generated_.end();) {
        if (!present.count(it->first)) {
            for (const auto& c : it->second) solver_.removeConstraint(c);
            // The pointer is cleared only if it still names this engine, because another engine
            // may have taken the view.
            if (it->first->engineState().engine == this) it->first->engineState().engine = nullptr;
            it = generated_.erase(it);
        } else {
            ++it;
        }
    }
    // Every removal goes before any addition, so that a replaced constraint never meets its
    // replacement in the solver.
    std::unordered_set<const LayoutConstraint*> seen;
    std::vector<View*> rebuild;
    for (View* view : views_) {
        auto& state = view->engineState();
        // A view new to this engine, or taken from another, has its generated rows rebuilt.
        if (state.engine != this) {
            state.engine = this;
            state.generatedDirty = true;
        }
        if (state.generatedDirty) {
            state.generatedDirty = false;
            auto& list = generated_[view];
            // Old generated rows come out now; their replacements go in only after the removals
            // below.
            for (const auto& c : list) solver_.removeConstraint(c);
            list.clear();
            rebuild.push_back(view);
        }
        for (const auto& c : view->constraints())
            if (c->firstItem() && !(c->secondRaw_ && !c->secondItem())) seen.insert(c.get());
    }
    for (auto it = constraints_.begin(); it != constraints_.end();) {
        // A constraint that is no longer seen, or whose revision has moved, is removed; a changed
        // one is re-added below from its current values.
        if (!seen.count(it->first) || it->second.revision != it->first->revision_) {
            // A null row marks a constraint that broke when it was added, so there is nothing in
            // the solver to remove.
            if (!it->second.solved.isNull()) solver_.removeConstraint(it->second.solved);
            it = constraints_.erase(it);
        } else {
            ++it;
        }
    }
    for (View* view : rebuild) {
        auto& list = generated_[view];
        rebuildGenerated(*view, list);
        for (const auto& c : list) addOrLog(c);
    }
    for (View* view : views_) {
        for (const auto& c : view->constraints()) {
            // Skips constraints that were not seen and those still in the solver unchanged.
            if (!seen.count(c.get()) || constraints_.count(c.get())) continue;
            Entry entry{c, translate(*c), c->revision_};
            if (solver_.addConstraint(entry.solved) == ConstraintSolver::AddResult::unsatisfiable) {
                log("layout: unable to satisfy constraint " + c->description() + "; breaking it");
                // A broken constraint is still recorded, with an empty row, so it is not retried
                // until its revision changes.
                entry.solved = SolverConstraint();
            }
            constraints_.emplace(c.get(), std::move(entry));
        }
    }
}

void LayoutEngine::solveIfNeeded() {
    if (!dirty_) return;
    // Cleared before sync so that afterSolve can set it again to ask for a follow-up pass.
    dirty_ = false;
    sync();
    solver_.updateVariables();
    afterSolve();
}

// Solver variables are absolute and the frame is relative to the superview: a child at left 50
// under a superview at left 20 gives x 30.
Rect LayoutEngine::solvedFrame(const View& view) const {
    const auto& v = view.layoutVariables();
    double x = v.left.value(), y = v.top.value();
    if (const View* s = view.superview()) {
        x -= s->layoutVariables().left.value();
        y -= s->layoutVariables().top.value();
    }
    return {x, y, v.width.value(), v.height.value()};
}

void LayoutEngine::afterSolve() {
    for (View* view : views_) {
        auto& state = view->engineState();
        if (view->intrinsicHeightDependsOnWidth() && !view->translatesAutoresizingMaskIntoConstraints()) {
            double width = view->layoutVariables().width.value();
            // A new width changes the measured height, so this view's rows are rebuilt and another
            // solve is needed.
            if (differs(width, state.measuredWidth)) {
                state.measuredWidth = width;
                state.generatedDirty = true;
                dirty_ = true;
            }
        }
        // Only views with a safe-area guide are rebuilt when their insets change, and the view is
        // told of the change here.
        if (view->safeAreaGuide_ && differs(view->safeAreaInsets(), state.safeAreaInsets)) {
            state.generatedDirty = true;
            dirty_ = true;
            view->safeAreaInsetsDidChange();
        }
        View* super = view->superview();
        if (!super) continue;
        // Only the superview is marked, because it lays out its subviews; the root has no
        // superview and was skipped above.
        if (differs(solvedFrame(*view), view->untransformedFrame())) super->needsLayout_ = true;
    }
}

}  // namespace platform
