/*
 * Implements the view tree: geometry kept as bounds plus centre with an optional transform, the
 * subview hierarchy, appearance, drawing invalidation, constraints, safe areas, coordinate
 * conversion and touch forwarding. Edits flow upward. Geometry and hierarchy changes mark render
 * state dirty along the ancestor chain and ask the window for one deferred update, while layout
 * changes mark the root's LayoutEngine dirty. A layout pass always starts at the root and repeats
 * updateConstraints, a solve, and layoutSubviews, which copies solved frames onto managed subviews
 * through setFrameFromLayout. Constraints made before their views share a tree wait in
 * pendingConstraints_ until a subtree joins one.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/RootView.h"

namespace platform {

// The frame is stored as a bounds size at origin zero plus a centre: frame (10,20,100,50) gives
// bounds (0,0,100,50) and centre (60,45). The layer's back pointer is cleared in the destructor.
View::View(const Rect& frame) : layer_(std::make_shared<Layer>()) {
    layer_->view_ = this;
    bounds_ = {0, 0, frame.width(), frame.height()};
    center_ = frame.center();
}

#ifndef NDEBUG
// Debug builds only: prints the calling function with its file and line, then aborts, so
// off-thread view work stops at the call that made it.
void View::requireMainThread(std::source_location call) {
    if (RunLoop::main().isMainThread()) return;
    std::fprintf(stderr, "view work off the main thread: %s (%s:%u)\n", call.function_name(), call.file_name(),
                 static_cast<unsigned>(call.line()));
    std::fflush(stderr);
    std::abort();
}
#endif

void View::didMake() {
    // Iterates a copy, so the loop stays valid if itemOwned or installIfReady changes
    // pendingConstraints_ through keepPendingConstraint or dropPendingConstraint.
    for (const auto& c : std::vector<LayoutConstraintPtr>(pendingConstraints_)) {
        c->itemOwned(this);
        c->installIfReady();
    }
}

void View::keepPendingConstraint(const LayoutConstraintPtr& constraint) {
    // Compares pointers, so each constraint is kept at most once and repeated keeps are harmless.
    if (std::find(pendingConstraints_.begin(), pendingConstraints_.end(), constraint) == pendingConstraints_.end())
        pendingConstraints_.push_back(constraint);
}

void View::dropPendingConstraint(const LayoutConstraint* constraint) {
    std::erase_if(pendingConstraints_, [&](const LayoutConstraintPtr& c) { return c.get() == constraint; });
}

void View::installPendingConstraintsInSubtree() {
    // Both loops run over copies, since installing can change the pending list; the recursion
    // reaches every descendant.
    for (const auto& c : std::vector<LayoutConstraintPtr>(pendingConstraints_)) c->installIfReady();
    for (const auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->installPendingConstraintsInSubtree();
}

View::~View() {
    // The engine recorded for this view hears of its destruction before any member is torn down;
    // then the engine this view owns as a root is destroyed.
    if (engineState_ && engineState_->engine) engineState_->engine->viewDestroyed(this);
    engine_.reset();
    // Subviews and constraints are held by shared pointers and may outlive this view, so their
    // back pointers to it are cleared.
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    for (auto& c : constraints_) c->installedOn_ = nullptr;
    for (auto& c : pendingConstraints_) c->itemGone();
    layer_->view_ = nullptr;
}

// ---- Geometry

Rect View::frame() const {
    // Without a transform the frame is the bounds size centred on center_.
    if (transform_.isIdentity())
        return {center_.x - bounds_.width() / 2, center_.y - bounds_.height() / 2, bounds_.width(), bounds_.height()};
    // The enclosing box of the transformed bounds, about the centre.
    double hw = bounds_.width() / 2, hh = bounds_.height() / 2;
    // With a transform, each bounds corner relative to the centre goes through the linear part (a,
    // b, c, d; translation ignored), and the frame is their bounding box. A 90-degree rotation of
    // a 100x50 view centred at (60,45) gives (35,-5,50,100).
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (Point p : {Point{-hw, -hh}, Point{hw, -hh}, Point{-hw, hh}, Point{hw, hh}}) {
        Point q{transform_.a * p.x + transform_.c * p.y, transform_.b * p.x + transform_.d * p.y};
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return {center_.x + minX, center_.y + minY, maxX - minX, maxY - minY};
}

// Ignores the transform; this is the box the layout engine places and the one autoresizing margins
// are measured from.
Rect View::untransformedFrame() const {
    return {center_.x - bounds_.width() / 2, center_.y - bounds_.height() / 2, bounds_.width(), bounds_.height()};
}

void View::setFrame(const Rect& frame) {
    requireMainThread();
    Rect old = this->frame();
    // Compared with the transformed frame, so setting the frame a view already reports changes
    // nothing.
    if (old == frame) return;
    Rect target = frame;
    if (!transform_.isIdentity()) {
        // The frame of a transformed view is its transformed box: size the bounds to undo the scale.
        double sx = std::hypot(transform_.a, transform_.b), sy = std::hypot(transform_.c, transform_.d);
        if (sx > 0 && sy > 0)
            target = {frame.midX() - frame.width() / sx / 2, frame.midY() - frame.height() / sy / 2, frame.width() / sx,
                      frame.height() / sy};
    }
    setFrameFromLayout(target);
    // Only a view that translates its mask turns frame edits into constraints; margins are
    // re-measured so the generated constraints describe the new frame.
    if (translatesAutoresizing_) {
        recordAutoresizingMargins();
        generatedConstraintsChanged();
    }
}

// Called by layout, so unlike setFrame it never re-records margins or touches generated
// constraints. The presentation frame is captured before the change as the animation's start.
void View::setFrameFromLayout(const Rect& frame) {
    // Layout places the untransformed box (bounds about the centre); the transform applies on top.
    if (untransformedFrame() == frame) return;
    Rect fromFrame = presentationFrame();
    Size oldSize = bounds_.size;
    bounds_.size = frame.size;
    center_ = frame.center();
    animatableChanged(AnimatedProperty::frame, fromFrame);
    // Only a new size reaches boundsSizeChanged; a pure move just recomposites.
    if (!(oldSize == bounds_.size)) boundsSizeChanged(oldSize);
    setNeedsComposite();
}

void View::setBounds(const Rect& bounds) {
    requireMainThread();
    if (bounds == bounds_) return;
    Size oldSize = bounds_.size;
    bounds_ = bounds;
    // A change of bounds origin alone skips relayout and constraint regeneration; only a new size
    // triggers them.
    if (!(oldSize == bounds.size)) {
        boundsSizeChanged(oldSize);
        if (translatesAutoresizing_) {
            recordAutoresizingMargins();
            generatedConstraintsChanged();
        }
    }
    setNeedsComposite();
}

void View::setCenter(Point center) {
    requireMainThread();
    if (center == center_) return;
    Rect fromFrame = presentationFrame();
    center_ = center;
    animatableChanged(AnimatedProperty::frame, fromFrame);
    if (translatesAutoresizing_) {
        recordAutoresizingMargins();
        generatedConstraintsChanged();
    }
    setNeedsComposite();
}

// The transform applies when compositing, so neither layout nor generated constraints are touched,
// although frame() reports a different box afterwards.
void View::setTransform(const AffineTransform& transform) {
    requireMainThread();
    if (transform == transform_) return;
    AffineTransform from = presentationTransform();
    transform_ = transform;
    animatableChanged(AnimatedProperty::transform, from);
    setNeedsComposite();
}

void View::boundsSizeChanged(Size) {
    // The old size passed in is not read here; content is marked for redraw at the new size and
    // this view for layout.
    renderState_.contentDirty = true;
    setNeedsLayout();
    // Subviews with flexible masks follow the new size.
    for (auto& sub : subviews_)
        if (sub->translatesAutoresizing_ && sub->autoresizingMask_ != AutoresizingMask::none) {
            sub->generatedConstraintsChanged();
        }
}

// Margins are stored as top, left, bottom, right from the untransformed frame: a 100x50 view at
// (10,20) in a 320x480 superview gives 20, 10, 410, 210. Without a superview the previous margins
// stay.
void View::recordAutoresizingMargins() {
    if (!superview_) return;
    Rect f = untransformedFrame();
    Size s = superview_->bounds_.size;
    autoresizingMargins_ = {f.minY(), f.minX(), s.height - f.maxY(), s.width - f.maxX()};
}

// ---- Hierarchy

void View::addSubview(std::shared_ptr<View> view) {
    // Appends at the end, which is frontmost, since hitTest tries the last subview first; null and
    // self are ignored.
    if (!view || view.get() == this) return;
    insertSubview(std::move(view), subviews_.size() + (0));
}

void View::insertSubview(std::shared_ptr<View> view, std::size_t at) {
    requireMainThread();
    if (!view || view.get() == this) return;
    // Re-adding a current child only reorders it. Erasing shifts later indices down, hence the
    // decrement: moving index 1 to 3 among [A,B,C,D] gives [A,C,B,D], just before the view that
    // was at 3.
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t from = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        if (at > from) --at;
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(at, subviews_.size())), view);
        setNeedsComposite();
        return;
    }
    // A view from another parent is removed first, which also drops constraints there that reach
    // into it. Its own root engine is discarded, since it is no longer a root.
    view->willMoveToSuperview(this);
    if (view->superview_) view->removeFromSuperview();
    view->engine_.reset();
    at = std::min(at, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(at), view);
    view->setSuperview(this);
    // Margins are measured against the new superview, and generated constraints, layout and
    // constraint updates are all flagged for the next pass.
    if (view->translatesAutoresizing_) view->recordAutoresizingMargins();
    view->generatedConstraintsChanged();
    view->needsLayout_ = true;
    view->needsUpdateConstraints_ = true;
    didAddSubview(view.get());
    view->didMoveToSuperview();
    // Sets the window on the whole moved subtree when it differs.
    if (view->window_ != window_) view->notifyMovedToWindow(window_);
    // Waiting constraints anywhere in the new subtree try to install now that more views share a
    // tree; skipped when none wait anywhere.
    if (LayoutConstraint::pendingCount() > 0) view->installPendingConstraintsInSubtree();
    setNeedsLayout();
    setNeedsComposite();
}

void View::insertSubviewBelow(std::shared_ptr<View> view, const View* sibling) {
    // An unknown sibling yields the end index, so the view is appended at the front.
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
    insertSubview(std::move(view), static_cast<std::size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(std::shared_ptr<View> view, const View* sibling) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == sibling; });
    // Inserts just after the sibling; an unknown sibling appends.
    std::size_t at = it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1;
    insertSubview(std::move(view), at);
}

void View::bringSubviewToFront(const View* view) {
    requireMainThread();
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
    // An absent or already frontmost view leaves the order unchanged; keep holds it across the
    // erase.
    if (it == subviews_.end() || it + 1 == subviews_.end()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.push_back(std::move(keep));
    setNeedsComposite();
}

void View::sendSubviewToBack(const View* view) {
    requireMainThread();
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& s) { return s.get() == view; });
    if (it == subviews_.end() || it == subviews_.begin()) return;
    auto keep = *it;
    subviews_.erase(it);
    subviews_.insert(subviews_.begin(), std::move(keep));
    setNeedsComposite();
}

void View::removeFromSuperview() {
    requireMainThread();
    View* super = superview_;
    if (!super) return;
    // Holds a strong reference so this view survives being erased from the list below, which may
    // drop its last owner.
    auto keep = self();
    // Constraints outside this subtree that name a view inside it go away, as on the phone.
    for (View* a = super; a; a = a->superview_) {
        std::vector<LayoutConstraintPtr> gone;
        for (const auto& c : a->constraints_) {
            // A constraint is removed if either item is owned by this view or a descendant;
            // owningLayoutView maps a layout guide to its view, so guide constraints go too.
            for (LayoutItem* item : {c->firstItem(), c->secondItem()}) {
                View* owner = item ? item->owningLayoutView() : nullptr;
                if (owner && (owner == this || owner->isDescendantOf(this))) {
                    gone.push_back(c);
                    break;
                }
            }
        }
        for (const auto& c : gone) a->uninstallConstraint(c.get());
    }
    willMoveToSuperview(nullptr);
    super->willRemoveSubview(this);
    // The old tree's engine is reached through the superview, whose root owns it.
    super->layoutEngineDirty();
    auto& list = super->subviews_;
    list.erase(std::find(list.begin(), list.end(), keep));
    setSuperview(nullptr);
    didMoveToSuperview();
    // Only a view that was in a window is told it left, and nullptr spreads through its subtree.
    if (window_) notifyMovedToWindow(nullptr);
    super->setNeedsLayout();
    super->setNeedsComposite();
}

void View::setSuperview(View* superview) { superview_ = superview; }

void View::notifyMovedToWindow(RootView* window) {
    if (window_ && !window) {
        // Out of every window (a tab not shown, a screen dismissed), the kept drawings are memory
        // held for nothing; the view is drawn afresh when it is shown again.
        renderState_.cache.reset();
        renderState_.contentDirty = true;
        renderState_.subtreeCache.reset();
        renderState_.subtreeDirty = true;
    }
    window_ = window;
    // Descendants get the new window before this view's didMoveToWindow hook runs.
    for (auto& sub : subviews_) sub->notifyMovedToWindow(window);
    didMoveToWindow();
}

// A view counts as its own descendant.
bool View::isDescendantOf(const View* view) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

// Depth-first in subview order, this view first; the first match wins.
View* View::viewWithTag(int tag) {
    if (tag_ == tag) return this;
    for (auto& sub : subviews_)
        if (View* found = sub->viewWithTag(tag)) return found;
    return nullptr;
}

RootView* View::window() const { return window_; }

View* View::rootAncestor() {
    View* v = this;
    while (v->superview_) v = v->superview_;
    return v;
}

void View::willMoveToSuperview(View*) {}
void View::didMoveToSuperview() {}
void View::didMoveToWindow() {}
void View::didAddSubview(View*) {}
void View::willRemoveSubview(View*) {}

// ---- Appearance

void View::setAlpha(double alpha) {
    requireMainThread();
    // Clamped before the equality test, so setting 1.5 on an opaque view changes nothing.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) return;
    double from = presentationAlpha();
    alpha_ = alpha;
    animatableChanged(AnimatedProperty::alpha, from);
    setNeedsComposite();
}

void View::setHidden(bool hidden) {
    requireMainThread();
    if (hidden == hidden_) return;
    hidden_ = hidden;
    setNeedsComposite();
}

void View::setContentMode(ContentMode mode) {
    requireMainThread();
    if (mode == contentMode_) return;
    contentMode_ = mode;
    setNeedsDisplay();
}

Color View::tintColor() const {
    // The nearest view with an explicit tint wins, this view first; systemBlue when none has one.
    for (const View* v = this; v; v = v->superview_)
        if (v->tintColor_) return *v->tintColor_;
    return Color::systemBlue();
}

void View::setTintColor(std::optional<Color> color) {
    requireMainThread();
    tintColor_ = color;
    // Recursion stops at subviews with their own tint, since they and their descendants keep their
    // colour.
    std::function<void(View&)> notify = [&](View& v) {
        v.tintColorDidChange();
        for (auto& sub : v.subviews_)
            if (!sub->tintColor_) notify(*sub);
    };
    notify(*this);
}

void View::tintColorDidChange() {}

void View::setSemanticContentAttribute(SemanticContentAttribute attribute) {
    requireMainThread();
    if (attribute == semanticContentAttribute_) return;
    semanticContentAttribute_ = attribute;
    // Leading and trailing constraints installed here read the direction.
    for (auto& c : constraints_) c->changed();
    setNeedsLayout();
    setNeedsDisplay();
}

UserInterfaceLayoutDirection View::userInterfaceLayoutDirectionFor(SemanticContentAttribute attribute) {
    switch (attribute) {
    case SemanticContentAttribute::forceLeftToRight:
    case SemanticContentAttribute::playback:
    // Playback and spatial content always lays out left to right; unspecified follows the device.
    case SemanticContentAttribute::spatial: return UserInterfaceLayoutDirection::leftToRight;
    case SemanticContentAttribute::forceRightToLeft: return UserInterfaceLayoutDirection::rightToLeft;
    case SemanticContentAttribute::unspecified: break;
    }
    return Device::current().layoutDirection == LayoutDirection::rightToLeft
               ? UserInterfaceLayoutDirection::rightToLeft
               : UserInterfaceLayoutDirection::leftToRight;
}

UserInterfaceLayoutDirection View::effectiveUserInterfaceLayoutDirection() const {
    return userInterfaceLayoutDirectionFor(semanticContentAttribute_);
}

// ---- Drawing

void View::draw(cairo_t*, const Rect&) {}

void View::setNeedsDisplay() {
    requireMainThread();
    renderState_.contentDirty = true;
    setNeedsComposite();
}

void View::setNeedsComposite() {
    requireMainThread();
    // Every ancestor's kept subtree now shows something old.
    for (View* v = this; v; v = v->superview_) v->renderState_.subtreeDirty = true;
    scheduleDisplay();
}

void View::scheduleDisplay() {
    // Views outside a window schedule nothing; they are laid out and drawn when shown.
    if (window_) window_->scheduleUpdate(true);
}

// ---- Layout

void View::scheduleLayoutPass() {
    // Asks for an update without setting needsDisplay, so a layout-only request does not call the
    // display handler.
    if (window_) window_->scheduleUpdate(false);
}

void View::setNeedsLayout() {
    requireMainThread();
    needsLayout_ = true;
    scheduleLayoutPass();
}

void View::setNeedsUpdateConstraints() {
    requireMainThread();
    needsUpdateConstraints_ = true;
    scheduleLayoutPass();
}

void View::generatedConstraintsChanged() {
    // The per-view flag says whose generated constraints to rebuild; the engine flag says a sync
    // is due.
    if (engineState_) engineState_->generatedDirty = true;
    layoutEngineDirty();
}

void View::layoutEngineDirty() {
    // Marks both the engine the root owns and the engine recorded for this view; either may be
    // absent, and they can differ, as while a fitting pass's engine holds this subtree.
    View* root = rootAncestor();
    if (root->engine_) root->engine_->markDirty();
    if (engineState_ && engineState_->engine) engineState_->engine->markDirty();
    scheduleLayoutPass();
}

// The default only clears the flag; overrides add or change constraints here.
void View::updateConstraints() { needsUpdateConstraints_ = false; }

void View::updateConstraintsIfNeeded() { updateConstraintsSubtree(); }

void View::updateConstraintsSubtree() {
    // Children run before parents, over a copy, so overrides that add or remove subviews don't
    // disturb the loop.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_)) sub->updateConstraintsSubtree();
    if (needsUpdateConstraints_) {
        needsUpdateConstraints_ = false;
        updateConstraints();
        // Cleared again after the call, so a request an override makes for itself during
        // updateConstraints does not carry into the next pass.
        needsUpdateConstraints_ = false;
    }
}

void View::layoutIfNeeded() {
    requireMainThread();
    // Layout anywhere always lays out the whole tree from its root.
    rootAncestor()->runLayoutPass();
}

namespace {
bool anyLayoutWork(const View& v) {
    // Any flagged view in the subtree means another round is needed.
    if (v.needsLayout() || v.needsUpdateConstraints()) return true;
    for (const auto& sub : v.subviews())
        if (anyLayoutWork(*sub)) return true;
    return false;
}
}  // namespace

void View::runLayoutPass() {
    auto keep = self();
    // The root's engine is made on the first pass and kept until the view moves under a superview.
    if (!engine_) engine_ = std::make_unique<LayoutEngine>(*this);
    // At most six rounds: applying frames can resize views, invalidate intrinsic sizes or request
    // constraint updates, which dirty the engine again. The loop ends early once neither the
    // engine nor any view has work.
    for (int pass = 0; pass < 6; ++pass) {
        updateConstraintsSubtree();
        engine_->solveIfNeeded();
        layoutSubtree();
        if (!engine_->isDirty() && !anyLayoutWork(*this)) break;
    }
}

void View::layoutSubtree() {
    // The parent's layoutSubviews runs before its children see their new bounds through their own
    // pass.
    if (needsLayout_) {
        needsLayout_ = false;
        layoutSubviews();
        didLayoutSubviews();
    }
    // Iterates a copy and skips a child that an earlier sibling's layout moved elsewhere.
    for (auto& sub : std::vector<std::shared_ptr<View>>(subviews_))
        if (sub->superview_ == this) sub->layoutSubtree();
}

void View::layoutSubviews() {
    LayoutEngine* engine = layoutEngineIfAny();
    if (!engine) return;
    // Solves first, so solvedFrame reads current values.
    engine->solveIfNeeded();
    for (auto& sub : subviews_) {
        if (!engine->manages(*sub)) continue;
        // A translating view with mask none keeps exactly the frame it was given.
        if (sub->translatesAutoresizing_ && sub->autoresizingMask_ == AutoresizingMask::none) continue;
        sub->setFrameFromLayout(engine->solvedFrame(*sub));
    }
}

void View::didLayoutSubviews() {}

LayoutEngine* View::layoutEngineIfAny() const { return engineState_ ? engineState_->engine : nullptr; }

View::EngineState& View::engineState() {
    // Made on first use and kept for the view's life.
    if (!engineState_) engineState_ = std::make_unique<EngineState>();
    return *engineState_;
}

// The default keeps the current size.
Size View::sizeThatFits(Size) const { return bounds_.size; }

void View::sizeToFit() {
    // Keeps the frame's origin and takes the fitted size.
    Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    setFrame({f.x(), f.y(), s.width, s.height});
}

// Detaches a view for a fitting-size pass on an engine of its own, and puts the view back as it
// was when the pass ends, whether it returns or throws.
class View::FittingPass {
public:
    // Saves superview, translation flag and engine state; the state is moved out, so the view has
    // none during the pass. The pulls are attached directly, bypassing installConstraint and its
    // dirty marking.
    FittingPass(View& view, LayoutEngine& engine, std::vector<LayoutConstraintPtr> pulls)
        : view_(view),
          engine_(engine),
          pulls_(std::move(pulls)),
          superview_(view.superview_),
          translates_(view.translatesAutoresizing_),
          saved_(std::move(view.engineState_)) {
        // Sizing runs detached from the superview's constraints.
        view_.superview_ = nullptr;
        view_.translatesAutoresizing_ = false;
        for (auto& c : pulls_) {
            c->installedOn_ = &view_;
            view_.constraints_.push_back(c);
        }
    }
    FittingPass(const FittingPass&) = delete;
    FittingPass& operator=(const FittingPass&) = delete;

    // Undoes the constructor, then hands the subtree back and dirties the tree's engine so its
    // next pass syncs these views again.
    ~FittingPass() {
        for (auto& c : pulls_) {
            c->installedOn_ = nullptr;
            std::erase(view_.constraints_, c);
        }
        view_.engineState_ = std::move(saved_);
        view_.superview_ = superview_;
        view_.translatesAutoresizing_ = translates_;
        release(view_);
        view_.layoutEngineDirty();
    }

private:
    // The pass's engine took the subtree; give it back to the tree's engine.
    void release(View& v) {
        // Only views the pass's engine claimed are released, and their generated constraints are
        // rebuilt for the tree's engine.
        if (v.engineState_ && v.engineState_->engine == &engine_) {
            v.engineState_->engine = nullptr;
            v.engineState_->generatedDirty = true;
        }
        for (auto& sub : v.subviews_) release(*sub);
    }

    View& view_;
    LayoutEngine& engine_;
    std::vector<LayoutConstraintPtr> pulls_;
    View* superview_;
    bool translates_;
    std::unique_ptr<EngineState> saved_;
};

Size View::systemLayoutSizeFitting(Size target, LayoutPriority horizontal, LayoutPriority vertical) {
    requireMainThread();
    // Solve this view's subtree on its own, its size pulled toward the target.
    LayoutEngine engine(*this);
    // The pulls are equalities at the caller's priorities, so below required they give way to the
    // subtree's own constraints; a low vertical priority with target height 0 yields the least
    // height those constraints allow.
    std::vector<LayoutConstraintPtr> pulls = {widthAnchor().constraintEqualToConstant(target.width),
                                              heightAnchor().constraintEqualToConstant(target.height)};
    pulls[0]->setPriority(horizontal);
    pulls[1]->setPriority(vertical);
    // Declared after engine, so the pass is destroyed first and restores the view while the engine
    // still exists, on return or throw.
    FittingPass pass(*this, engine, std::move(pulls));
    updateConstraintsSubtree();
    engine.solveIfNeeded();
    // Up to two more solves if the first left the engine dirty. The size is read from the view's
    // width and height solver variables.
    if (engine.isDirty()) engine.solveIfNeeded();
    if (engine.isDirty()) engine.solveIfNeeded();
    return {layoutVariables().width.value(), layoutVariables().height.value()};
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    requireMainThread();
    if (translates == translatesAutoresizing_) return;
    translatesAutoresizing_ = translates;
    // Turning translation on re-measures margins from the current frame, so the generated
    // constraints keep the view where it is.
    if (translates) recordAutoresizingMargins();
    generatedConstraintsChanged();
    setNeedsLayout();
}

void View::setAutoresizingMask(AutoresizingMask mask) {
    requireMainThread();
    if (mask == autoresizingMask_) return;
    autoresizingMask_ = mask;
    recordAutoresizingMargins();
    generatedConstraintsChanged();
}

Size View::intrinsicContentSize() const { return {noIntrinsicMetric, noIntrinsicMetric}; }

// The default ignores the width; views whose height depends on width override it.
Size View::intrinsicContentSizeForWidth(double) const { return intrinsicContentSize(); }

void View::invalidateIntrinsicContentSize() {
    requireMainThread();
    if (engineState_) {
        engineState_->generatedDirty = true;
        // Resetting measuredWidth to -1 forces a fresh width-dependent measurement; the superview
        // is relaid out because this view's new size may move its siblings.
        engineState_->measuredWidth = -1;
    }
    layoutEngineDirty();
    if (superview_) superview_->setNeedsLayout();
}

LayoutPriority View::contentHuggingPriority(LayoutConstraintAxis axis) const {
    return hugging_[static_cast<int>(axis)];
}

void View::setContentHuggingPriority(LayoutPriority priority, LayoutConstraintAxis axis) {
    requireMainThread();
    hugging_[static_cast<int>(axis)] = priority;
    // A new priority goes through invalidateIntrinsicContentSize, so generated constraints are
    // rebuilt.
    invalidateIntrinsicContentSize();
}

LayoutPriority View::contentCompressionResistancePriority(LayoutConstraintAxis axis) const {
    return compression_[static_cast<int>(axis)];
}

void View::setContentCompressionResistancePriority(LayoutPriority priority, LayoutConstraintAxis axis) {
    requireMainThread();
    compression_[static_cast<int>(axis)] = priority;
    invalidateIntrinsicContentSize();
}

void View::installConstraint(const LayoutConstraintPtr& c) {
    // A constraint lives on at most one view; installing it elsewhere first uninstalls it from the
    // old one.
    if (c->installedOn_ == this) return;
    if (c->installedOn_) c->installedOn_->uninstallConstraint(c.get());
    c->installedOn_ = this;
    constraints_.push_back(c);
    // The revision goes up on every install, giving the engine a newer value to compare with its
    // Entry.
    ++c->revision_;
    layoutEngineDirty();
    setNeedsLayout();
}

void View::uninstallConstraint(LayoutConstraint* c) {
    auto it = std::find_if(constraints_.begin(), constraints_.end(), [&](const auto& x) { return x.get() == c; });
    if (it == constraints_.end()) return;
    // Holds the constraint while it is erased, as the vector may hold the last reference.
    auto keep = *it;
    constraints_.erase(it);
    c->installedOn_ = nullptr;
    layoutEngineDirty();
    setNeedsLayout();
}

void View::addConstraint(const LayoutConstraintPtr& constraint) {
    requireMainThread();
    if (constraint) installConstraint(constraint);
}

void View::addConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& c : constraints) addConstraint(c);
}

void View::removeConstraint(const LayoutConstraintPtr& constraint) {
    requireMainThread();
    if (constraint) uninstallConstraint(constraint.get());
}

void View::removeConstraints(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& c : constraints) removeConstraint(c);
}

// Searches this view and its ancestors for constraints whose first or second item is this view
// itself; constraints on its layout guides are not included.
std::vector<LayoutConstraintPtr> View::constraintsAffectingLayout() const {
    std::vector<LayoutConstraintPtr> out;
    for (const View* a = this; a; a = a->superview_)
        for (const auto& c : a->constraints_)
            if (c->firstItem() == this || c->secondItem() == this) out.push_back(c);
    return out;
}

EdgeInsets View::safeAreaInsets() const {
    // A detached RootView reports the device insets; any other detached view reports only its
    // additional insets; inside a tree whose root is no RootView the insets are zero.
    if (!superview_) {
        if (auto* root = dynamic_cast<const RootView*>(this)) return root->rootSafeAreaInsets();
        return additionalSafeAreaInsets_;
    }
    const View* top = this;
    while (top->superview_) top = top->superview_;
    auto* root = dynamic_cast<const RootView*>(top);
    if (!root) return {};
    // A view's frame in the root's coordinates: as the layout engine solved it when both are
    // in its tree (frames may not be applied yet), else from the frames.
    auto rectInRoot = [&](const View& v) -> Rect {
        if (v.engineState_ && v.engineState_->engine && top->engineState_ &&
            top->engineState_->engine == v.engineState_->engine) {
            const auto& vv = v.layoutVariables();
            const auto& r = top->layoutVariables();
            return {vv.left.value() - r.left.value(), vv.top.value() - r.top.value(), vv.width.value(),
                    vv.height.value()};
        }
        return v.convertRectTo(v.bounds_, nullptr);
    };
    // Insets of mine within safe, clamped at zero: a 320x480 view at the origin with safe rect
    // (0,44,320,402) gives top 44 and bottom 34.
    auto insetsWithin = [](const Rect& mine, const Rect& safe) -> EdgeInsets {
        return {std::max(0.0, safe.minY() - mine.minY()), std::max(0.0, safe.minX() - mine.minX()),
                std::max(0.0, mine.maxY() - safe.maxY()), std::max(0.0, mine.maxX() - safe.maxX())};
    };
    Rect safe = root->bounds().inset(root->rootSafeAreaInsets());
    // Additional insets narrow the safe area from the outermost view that has them inwards.
    std::vector<const View*> chain;
    // The chain runs from this view up to, but not including, the root; walked in reverse so outer
    // views narrow first, each adding its insets to what the current safe rect already takes from
    // it.
    for (const View* v = this; v != top; v = v->superview_) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const EdgeInsets& more = (*it)->additionalSafeAreaInsets_;
        if (more == EdgeInsets{}) continue;
        const Rect r = rectInRoot(**it);
        EdgeInsets e = insetsWithin(r, safe);
        e.top += more.top;
        e.left += more.left;
        e.bottom += more.bottom;
        e.right += more.right;
        safe = r.inset(e);
    }
    return insetsWithin(rectInRoot(*this), safe);
}

void View::setAdditionalSafeAreaInsets(const EdgeInsets& insets) {
    if (insets == additionalSafeAreaInsets_) return;
    additionalSafeAreaInsets_ = insets;
    // Every view inside may see a new safe area.
    std::function<void(View&)> changed = [&](View& v) {
        if (v.engineState_) v.engineState_->generatedDirty = true;
        v.setNeedsLayout();
        v.safeAreaInsetsDidChange();
        for (auto& sub : v.subviews_) changed(*sub);
    };
    changed(*this);
    layoutEngineDirty();
}

LayoutGuide& View::safeAreaLayoutGuide() {
    // Made on first use; marking generated constraints dirty lets the engine give the new guide
    // its constraints.
    if (!safeAreaGuide_) {
        safeAreaGuide_ = std::make_shared<LayoutGuide>();
        safeAreaGuide_->owningView_ = this;
        safeAreaGuide_->setIdentifier("safeAreaLayoutGuide");
        generatedConstraintsChanged();
    }
    return *safeAreaGuide_;
}

void View::safeAreaInsetsDidChange() {}

void View::setLayoutMargins(const EdgeInsets& margins) {
    requireMainThread();
    if (margins == layoutMargins_) return;
    layoutMargins_ = margins;
    generatedConstraintsChanged();
}

LayoutGuide& View::layoutMarginsGuide() {
    if (!marginsGuide_) {
        marginsGuide_ = std::make_shared<LayoutGuide>();
        marginsGuide_->owningView_ = this;
        marginsGuide_->setIdentifier("layoutMarginsGuide");
        generatedConstraintsChanged();
    }
    return *marginsGuide_;
}

// ---- Coordinates and touches

namespace {
// Maps a point in `v`'s bounds coordinates to its superview's coordinates.
Point toSuperview(const View& v, Point p) {
    Rect b = v.bounds();
    // Shifts p to an offset from the bounds' centre, transforms it and adds center: with identity
    // transform, bounds (0,0,100,50) and centre (60,45), point (0,0) maps to (10,20).
    Point local{p.x - b.x() - b.width() / 2, p.y - b.y() - b.height() / 2};
    Point t = v.transform().apply(local);
    return {t.x + v.center().x, t.y + v.center().y};
}
Point fromSuperview(const View& v, Point p) {
    Rect b = v.bounds();
    Point local{p.x - v.center().x, p.y - v.center().y};
    // The inverse of toSuperview: subtract the centre, undo the transform, then restore the bounds
    // offset.
    Point t = v.transform().inverted().apply(local);
    return {t.x + b.x() + b.width() / 2, t.y + b.y() + b.height() / 2};
}
Point toRoot(const View* v, Point p) {
    // Stops at the topmost view, whose own geometry is not applied, so root coordinates are its
    // bounds coordinates.
    for (; v && v->superview(); v = v->superview()) p = toSuperview(*v, p);
    return p;
}
Point fromRoot(const View* v, Point p) {
    std::vector<const View*> chain;
    for (; v && v->superview(); v = v->superview()) chain.push_back(v);
    // Applies fromSuperview from the outermost view inward.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = fromSuperview(**it, p);
    return p;
}
}  // namespace

Point View::convertPointTo(Point point, const View* view) const {
    Point inRoot = toRoot(this, point);
    // A null view means root coordinates.
    return view ? fromRoot(view, inRoot) : inRoot;
}

Point View::convertPointFrom(Point point, const View* view) const {
    Point inRoot = view ? toRoot(view, point) : point;
    return fromRoot(this, inRoot);
}

Rect View::convertRectTo(const Rect& rect, const View* view) const {
    Point a = convertPointTo(rect.origin, view);
    Point b = convertPointTo({rect.maxX(), rect.maxY()}, view);
    // Converts the origin and far corner and normalises them, so a flipped mapping still yields
    // non-negative sizes.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const {
    Point a = convertPointFrom(rect.origin, view);
    Point b = convertPointFrom({rect.maxX(), rect.maxY()}, view);
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool View::pointInside(Point point) const { return bounds_.contains(point); }

View* View::hitTest(Point point) {
    // Hidden, non-interactive or nearly transparent (alpha under 0.01) views take no hits, nor do
    // their subtrees.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
    if (!pointInside(point)) return nullptr;
    // Front subviews, last in the list, are tried first, with the point converted into each one's
    // bounds coordinates.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& sub = **it;
        if (View* hit = sub.hitTest(fromSuperview(sub, point))) return hit;
    }
    return this;
}

void View::touchesBegan(const std::vector<Touch>& touches) {
    // An unhandled touch passes up the superview chain until an override handles it.
    if (superview_) superview_->touchesBegan(touches);
}
void View::touchesMoved(const std::vector<Touch>& touches) {
    if (superview_) superview_->touchesMoved(touches);
}
void View::touchesEnded(const std::vector<Touch>& touches) {
    if (superview_) superview_->touchesEnded(touches);
}
void View::touchesCancelled(const std::vector<Touch>& touches) {
    if (superview_) superview_->touchesCancelled(touches);
}

Point Touch::locationIn(const View* view) const {
    // Converts from root coordinates, which locationInWindow already is.
    return view ? view->convertPointFrom(locationInWindow, nullptr) : locationInWindow;
}

Point Touch::previousLocationIn(const View* view) const {
    return view ? view->convertPointFrom(previousLocationInWindow, nullptr) : previousLocationInWindow;
}

}  // namespace platform
