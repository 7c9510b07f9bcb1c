#pragma once
// View: a rectangle in a tree of views, drawn by its layer and its own draw(), laid out by
// constraints or frames, and hit by touches.
//
// Making views: only through View::make<T>(constructor arguments...), which hands back a shared
// handle (constraints and closures keep views weakly through weak_from_this()). Every view type
// is abstract until View::make makes it, so std::make_shared<T>, new T or a T on the stack do not
// compile. Subclasses declare ordinary constructors and are made the same way:
//     auto title = View::make<Label>();
//     auto cell = View::make<CardCell>(frame);
//
// Ownership: a view owns its subviews (shared handles, back to front); its superview pointer
// is plain and cleared when it is removed.
// Constraints may be activated as soon as their views exist, in constructors too: a constraint
// whose views are not yet owned, or not yet in one tree, is kept and installed once they are.
//
// Threads: main thread only, like all view work. In debug and sanitizer builds the mutators
// check the thread and stop the program with a message that names the call.
//
// Layout pass (layoutIfNeeded, or the deferred pass of the root view after setNeedsLayout):
// updateConstraints() on views that asked for it, then the tree's constraints are solved, then
// layoutSubviews() and didLayoutSubviews() top-down on views whose layout is dirty. The base
// layoutSubviews() places the subviews whose frames the constraints decide.
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <variant>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutGuide.h"
#include "platform/ui/LayoutItem.h"
#include "platform/ui/Touch.h"

typedef struct _cairo cairo_t;

namespace platform {

class LayoutEngine;
class RootView;

enum class ContentMode {
    scaleToFill,
    scaleAspectFit,
    scaleAspectFill,
    redraw,
    center,
    top,
    bottom,
    left,
    right,
    topLeft,
    topRight,
    bottomLeft,
    bottomRight
};

enum class SemanticContentAttribute { unspecified, playback, spatial, forceLeftToRight, forceRightToLeft };

enum class UserInterfaceLayoutDirection { leftToRight, rightToLeft };

// Which margins and dimensions follow the superview's size when constraints are made from
// the frame (translatesAutoresizingMaskIntoConstraints).
enum class AutoresizingMask : unsigned {
    none = 0,
    flexibleLeftMargin = 1,
    flexibleWidth = 2,
    flexibleRightMargin = 4,
    flexibleTopMargin = 8,
    flexibleHeight = 16,
    flexibleBottomMargin = 32,
};
constexpr AutoresizingMask operator|(AutoresizingMask a, AutoresizingMask b) {
    return static_cast<AutoresizingMask>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(AutoresizingMask set, AutoresizingMask m) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(m)) != 0;
}

enum class LayoutConstraintAxis { horizontal, vertical };

// The size a view wants from its content; noIntrinsicMetric in a dimension means none.
inline constexpr double noIntrinsicMetric = -1;

// Options of animate() and transition().
enum class AnimationOptions : unsigned {
    none = 0,
    allowUserInteraction = 1 << 1,
    beginFromCurrentState = 1 << 2,
    curveEaseInOut = 0,
    curveEaseIn = 1 << 16,
    curveEaseOut = 2 << 16,
    curveLinear = 3 << 16,
    transitionNone = 0,
    transitionCrossDissolve = 5 << 20,
};
constexpr AnimationOptions operator|(AnimationOptions a, AnimationOptions b) {
    return static_cast<AnimationOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

class View : public LayoutItem {
    // Only View can make one: it opens the one function that makes a view type concrete.
    class Key {
        friend class View;
        Key() = default;
    };
    template <typename T>
    class Made;

public:
    // Makes a view of type T (View or a subclass) from the arguments of one of T's constructors.
    template <typename T, typename... Args>
    [[nodiscard]] static std::shared_ptr<T> make(Args&&... args);

    explicit View(const Rect& frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The type the view was made as (View::make wraps it in a subclass of its own).
    const std::type_info& viewType() const { return madeOnlyByViewMake(Key{}); }

#ifdef NDEBUG
    static constexpr bool checksThread = false;
    static void requireMainThread(std::source_location = std::source_location::current()) {}
#else
    static constexpr bool checksThread = true;
    // Stops the program, naming the calling function, when called off the main thread.
    static void requireMainThread(std::source_location call = std::source_location::current());
#endif

    // A shared handle to this view (it must be owned by one).
    std::shared_ptr<View> self() { return std::static_pointer_cast<View>(shared_from_this()); }
    std::weak_ptr<View> weakSelf() { return self(); }
    template <typename T>
    std::shared_ptr<T> selfAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }

    // ---- Geometry (points). frame is in the superview's coordinates; with a transform other
    // than identity, frame is the transformed bounds' enclosing box and setting it is undefined.
    Rect frame() const;
    void setFrame(const Rect& frame);
    // The frame without the transform (the bounds' size about the centre): what layout sets.
    Rect untransformedFrame() const;
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);

    // ---- Hierarchy.
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Adds on top (removing it from its old superview first).
    void addSubview(std::shared_ptr<View> view);
    void insertSubview(std::shared_ptr<View> view, std::size_t at);
    void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
    void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
    void bringSubviewToFront(const View* view);
    void sendSubviewToBack(const View* view);
    void removeFromSuperview();
    bool isDescendantOf(const View* view) const;
    View* viewWithTag(int tag);
    // The root view of the on-screen tree this view is in, or null.
    RootView* window() const;
    // The topmost ancestor (this view when it has no superview).
    View* rootAncestor();

    // Hooks, called after the change. Overrides call the base.
    virtual void willMoveToSuperview(View* newSuperview);
    virtual void didMoveToSuperview();
    virtual void didMoveToWindow();
    virtual void didAddSubview(View* subview);
    virtual void willRemoveSubview(View* subview);

    // ---- Appearance.
    Layer& layer() { return *layer_; }
    const Layer& layer() const { return *layer_; }
    Color backgroundColor() const { return layer_->backgroundColor(); }
    void setBackgroundColor(const Color& color) {
        requireMainThread();
        layer_->setBackgroundColor(color);
    }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    // The tint colour: this view's own, else its superview's, else the system blue.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    virtual void tintColorDidChange();

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    SemanticContentAttribute semanticContentAttribute() const { return semanticContentAttribute_; }
    void setSemanticContentAttribute(SemanticContentAttribute attribute);
    // Forced attributes decide; otherwise the current device's layout direction.
    UserInterfaceLayoutDirection effectiveUserInterfaceLayoutDirection() const;
    static UserInterfaceLayoutDirection userInterfaceLayoutDirectionFor(SemanticContentAttribute attribute);

    // ---- Drawing.
    // Draws the view's own content in its bounds (points, origin at the bounds' top-left),
    // above its layer's background and sublayers and below its subviews. The base draws nothing.
    virtual void draw(cairo_t* cr, const Rect& rect);
    // Whether draw() draws anything (views that do not are composited from their layer alone).
    virtual bool hasCustomDrawing() const { return false; }
    // The drawn content changed: it is drawn again at the next display.
    void setNeedsDisplay();
    // Position, alpha or a subview changed: the window composites again.
    void setNeedsComposite();

    // ---- Layout.
    void setNeedsLayout();
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }
    virtual void layoutSubviews();
    // Called after layoutSubviews() in each pass (the controller's viewDidLayoutSubviews hangs here).
    virtual void didLayoutSubviews();
    void setNeedsUpdateConstraints();
    void updateConstraintsIfNeeded();
    bool needsUpdateConstraints() const { return needsUpdateConstraints_; }
    // Overrides activate their constraints, then call the base last.
    virtual void updateConstraints();
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();
    // The smallest size that satisfies the view's constraints, preferring `target` (pass
    // {0,0} for the compressed size) with the given priorities.
    Size systemLayoutSizeFitting(Size target, LayoutPriority horizontal = LayoutPriority::fittingSizeLevel,
                                 LayoutPriority vertical = LayoutPriority::fittingSizeLevel);

    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizing_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    AutoresizingMask autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(AutoresizingMask mask);

    // Width/height from content (noIntrinsicMetric: none). Subclasses override and call
    // invalidateIntrinsicContentSize() when it changes.
    virtual Size intrinsicContentSize() const;
    void invalidateIntrinsicContentSize();
    // True when the intrinsic height depends on the width the view gets (wrapping text).
    virtual bool intrinsicHeightDependsOnWidth() const { return false; }
    // The intrinsic size for a given width (used by the engine for wrapping text).
    virtual Size intrinsicContentSizeForWidth(double width) const;
    LayoutPriority contentHuggingPriority(LayoutConstraintAxis axis) const;
    void setContentHuggingPriority(LayoutPriority priority, LayoutConstraintAxis axis);
    LayoutPriority contentCompressionResistancePriority(LayoutConstraintAxis axis) const;
    void setContentCompressionResistancePriority(LayoutPriority priority, LayoutConstraintAxis axis);

    // Constraints installed on this view (those whose nearest common ancestor it is).
    const std::vector<LayoutConstraintPtr>& constraints() const { return constraints_; }
    void addConstraint(const LayoutConstraintPtr& constraint);
    void addConstraints(const std::vector<LayoutConstraintPtr>& constraints);
    void removeConstraint(const LayoutConstraintPtr& constraint);
    void removeConstraints(const std::vector<LayoutConstraintPtr>& constraints);
    // Active constraints that name this view as an item, wherever they are installed.
    std::vector<LayoutConstraintPtr> constraintsAffectingLayout() const;

    // Safe area: the root view's come from its device; other views inherit the part of their
    // ancestors' safe area they overlap. A view with additional insets (a view controller's
    // root view under a container's bars) moves its own safe area and its subviews' inwards
    // by them.
    EdgeInsets safeAreaInsets() const;
    EdgeInsets additionalSafeAreaInsets() const { return additionalSafeAreaInsets_; }
    void setAdditionalSafeAreaInsets(const EdgeInsets& insets);
    LayoutGuide& safeAreaLayoutGuide();
    virtual void safeAreaInsetsDidChange();
    EdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(const EdgeInsets& margins);
    LayoutGuide& layoutMarginsGuide();

    View* owningLayoutView() override { return this; }

    // ---- Coordinates and touches.
    Point convertPointTo(Point point, const View* view) const;  // view null: window coordinates
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(const Rect& rect, const View* view) const;
    Rect convertRectFrom(const Rect& rect, const View* view) const;
    // The deepest visible, interactive descendant containing `point` (this view's coordinates).
    virtual View* hitTest(Point point);
    virtual bool pointInside(Point point) const;
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    // Touch hooks. The base passes the touches on to the superview (the next responder).
    virtual void touchesBegan(const std::vector<Touch>& touches);
    virtual void touchesMoved(const std::vector<Touch>& touches);
    virtual void touchesEnded(const std::vector<Touch>& touches);
    virtual void touchesCancelled(const std::vector<Touch>& touches);

    // ---- Animation (implemented in Animation.cpp). Property changes made inside `changes`
    // (alpha, frame, bounds, center, transform, background colour) are set at once on the
    // model and shown moving from the old value over `duration` seconds on the main run loop.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, double delay, AnimationOptions options, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    // Cross-dissolve (with AnimationOptions::transitionCrossDissolve): the view's old look fades
    // into the look that `changes` give it.
    static void transition(const std::shared_ptr<View>& view, double duration, AnimationOptions options,
                           const std::function<void()>& changes, std::function<void(bool finished)> completion = {});
    static void performWithoutAnimation(const std::function<void()>& changes);
    static bool areAnimationsEnabled();
    // Removes this view's running animations; their completions run with finished == false.
    void removeAllAnimations();
    bool hasAnimations() const;

    // Values as shown at this moment of an animation (the model values otherwise).
    double presentationAlpha() const;
    Rect presentationFrame() const;
    AffineTransform presentationTransform() const;
    Color presentationBackgroundColor() const;

    // ---- For the renderer and the layout engine.
    // The renderer's kept drawings; dropped when the view leaves its window.
    struct RenderState {
        std::shared_ptr<void> cache;  // the renderer's cached content surface
        bool contentDirty = true;
        // A clipping view's whole subtree, kept composited while nothing in it changes.
        std::shared_ptr<void> subtreeCache;
        bool subtreeDirty = true;                  // set on this view and its ancestors by any change
        std::shared_ptr<void> transitionSnapshot;  // the old look during a cross-dissolve
        double transitionStart = 0;
        double transitionDuration = 0;
    };
    RenderState& renderState() { return renderState_; }
    // Draws a view's current look at a scale, for RenderState::transitionSnapshot. The renderer
    // installs it; without one, transition() changes the view at once.
    using TransitionSnapshotter = std::function<std::shared_ptr<void>(View& view, double scale)>;
    static void setTransitionSnapshotter(TransitionSnapshotter snapshotter);
    struct EngineState;  // defined in LayoutEngine.h
    EngineState& engineState();
    LayoutEngine* layoutEngineIfAny() const;
    void setFrameFromLayout(const Rect& frame);

protected:
    // Subclasses that embed a RootView set this.
    friend class RootView;
    friend class LayoutEngine;
    friend class LayoutConstraint;
    friend struct Animator;

private:
    // Pure here, defined only by View::make's wrapper: every view type is abstract until made there.
    virtual const std::type_info& madeOnlyByViewMake(Key) const = 0;
    // Animation.cpp: records an animated change of a property from the value it showed.
    enum class AnimatedProperty { alpha, frame, transform };
    using AnimatedValue = std::variant<double, Rect, AffineTransform>;
    void animatableChanged(AnimatedProperty property, AnimatedValue from);
    // Called by View::make once the view is owned.
    void didMake();
    // Constraints naming this view that wait for their views to be owned or in one tree.
    void keepPendingConstraint(const LayoutConstraintPtr& constraint);
    void dropPendingConstraint(const LayoutConstraint* constraint);
    void installPendingConstraintsInSubtree();
    // The constraints the engine makes for this view (frame, intrinsic size, guides) changed.
    void generatedConstraintsChanged();
    void setSuperview(View* superview);
    void notifyMovedToWindow(RootView* window);
    void scheduleLayoutPass();
    void scheduleDisplay();
    void layoutEngineDirty();
    class FittingPass;
    void boundsSizeChanged(Size old);
    void recordAutoresizingMargins();
    void runLayoutPass();
    void layoutSubtree();
    void updateConstraintsSubtree();
    void installConstraint(const LayoutConstraintPtr& c);
    void uninstallConstraint(LayoutConstraint* c);

    std::shared_ptr<Layer> layer_;
    Rect bounds_;
    Point center_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    bool opaque_ = false;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    std::optional<Color> tintColor_;
    int tag_ = 0;
    std::string accessibilityIdentifier_;
    std::string accessibilityLabel_;
    SemanticContentAttribute semanticContentAttribute_ = SemanticContentAttribute::unspecified;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;

    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    RootView* window_ = nullptr;

    bool needsLayout_ = true;
    bool needsUpdateConstraints_ = true;
    bool translatesAutoresizing_ = true;
    AutoresizingMask autoresizingMask_ = AutoresizingMask::none;
    EdgeInsets autoresizingMargins_;  // right and bottom margins when the frame was set
    float hugging_[2] = {250, 250};
    float compression_[2] = {750, 750};
    EdgeInsets layoutMargins_{8, 8, 8, 8};
    EdgeInsets additionalSafeAreaInsets_;
    std::vector<LayoutConstraintPtr> constraints_;
    std::vector<LayoutConstraintPtr> pendingConstraints_;
    std::shared_ptr<LayoutGuide> safeAreaGuide_;
    std::shared_ptr<LayoutGuide> marginsGuide_;
    std::unique_ptr<EngineState> engineState_;
    std::unique_ptr<LayoutEngine> engine_;  // only on a tree's topmost view

    RenderState renderState_;
    struct Animations;
    std::shared_ptr<Animations> animations_;  // made in Animation.cpp
};

template <typename T>
class View::Made final : public T {
public:
    template <typename... Args>
    explicit Made(Args&&... args) : T(std::forward<Args>(args)...) {}

private:
    const std::type_info& madeOnlyByViewMake(Key) const override { return typeid(T); }
};

template <typename T, typename... Args>
std::shared_ptr<T> View::make(Args&&... args) {
    static_assert(std::is_base_of_v<View, T>, "View::make makes views");
    auto view = std::make_shared<Made<T>>(std::forward<Args>(args)...);
    view->didMake();
    return view;
}

}  // namespace platform
