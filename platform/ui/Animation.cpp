// View animations: property changes made inside View::animate() are applied to the model at
// once and shown moving from their old value on the main run loop's clock (virtual in tests).
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/RootView.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

// Returns seconds on the main run loop's clock as a double. Track start times and track progress
// are both measured against it.
double secondsNow() { return std::chrono::duration<double>(RunLoop::main().now().time_since_epoch()).count(); }

// Shared by every track made in one animate() call. finished starts true and only
// removeAllAnimations() sets it to false. The completion reads it when it fires after duration +
// delay.
struct Group {
    std::function<void(bool)> completion;
    bool finished = true;
};

// There is one entry per nested animate() or performWithoutAnimation() call. Only the innermost
// entry decides how a property change is handled.
struct Context {
    bool enabled = true;
    double duration = 0;
    double delay = 0;
    AnimationOptions options = AnimationOptions::none;
    std::shared_ptr<Group> group;
};

std::vector<Context>& contexts() {
    static std::vector<Context> stack;
    return stack;
}

View::TransitionSnapshotter& transitionSnapshotter() {
    static View::TransitionSnapshotter snapshotter;
    return snapshotter;
}

// The curve sits in bits 16 to 19 of the options. At t 0.5: ease in gives 0.25, ease out 0.75,
// linear 0.5 and ease in-out 0.5. At t 0.25, ease in-out gives 0.15625. Any other value of those
// bits also gets ease in-out.
double eased(double t, AnimationOptions options) {
    unsigned curve = (static_cast<unsigned>(options) >> 16) & 0xF;
    switch (curve) {
    case 1: return t * t;                  // ease in
    case 2: return 1 - (1 - t) * (1 - t);  // ease out
    case 3: return t;                      // linear
    default: return t * t * (3 - 2 * t);   // ease in-out
    }
}

}  // namespace

// Holds a view's running animations, with at most one track per property. Each track keeps the
// value the property had before the change, and when and how to move from it to the model value.
struct View::Animations {
    struct Track {
        AnimatedProperty property = AnimatedProperty::alpha;
        AnimatedValue from;
        double start = 0;
        double duration = 0;
        AnimationOptions options = AnimationOptions::none;
        std::shared_ptr<Group> group;
    };
    std::vector<Track> tracks;

    // The running track of a property, if any.
    const Track* find(AnimatedProperty property) const {
        for (const auto& t : tracks)
            if (t.property == property) return &t;
        return nullptr;
    }

    // Progress 0...1 of a track now.
    static double progress(const Track& t, double now) {
        // A zero duration counts as done at once. Before the start, during a delay, the clamp
        // gives 0, so the view still shows the old value.
        if (t.duration <= 0) return 1;
        double p = std::clamp((now - t.start) / t.duration, 0.0, 1.0);
        return eased(p, t.options);
    }
};

// Keeps the screens redrawing while animations run.
struct Animator {
    // Held weakly, so the list never keeps a view alive.
    std::vector<std::weak_ptr<View>> animating;
    std::shared_ptr<Timer> ticker;

    static Animator& shared() {
        static Animator a;
        return a;
    }

    // Adds the view only once, then starts a 60 Hz ticker unless a valid one is already running.
    void track(View& view) {
        bool known = std::any_of(animating.begin(), animating.end(),
                                 [&](const std::weak_ptr<View>& w) { return w.lock().get() == &view; });
        if (!known) animating.push_back(view.weakSelf());
        if (ticker && ticker->isValid()) return;
        ticker = Timer::scheduledTimer(seconds(1.0 / 60), Timer::Repeats::yes, [](Timer& timer) {
            Animator& self = shared();
            double now = secondsNow();
            std::vector<std::weak_ptr<View>> still;
            for (auto& weak : self.animating) {
                auto view = weak.lock();
                if (!view || !view->animations_) continue;
                auto& tracks = view->animations_->tracks;
                // Each tick drops tracks that have run their full time. A view stays listed while
                // it has tracks or a dissolve snapshot, and each listed view and its superview are
                // marked for compositing. When no view is left, the ticker invalidates itself and
                // the next track() starts a new one.
                tracks.erase(
                    std::remove_if(tracks.begin(), tracks.end(),
                                   [&](const View::Animations::Track& t) { return now >= t.start + t.duration; }),
                    tracks.end());
                bool transitioning = view->renderState().transitionSnapshot != nullptr;
                if (tracks.empty() && !transitioning) continue;
                view->setNeedsComposite();
                if (view->superview()) view->superview()->setNeedsComposite();
                still.push_back(weak);
            }
            self.animating = std::move(still);
            if (self.animating.empty()) timer.invalidate();
        });
    }
};

// Called with the old value after a property's model value has changed. Only an enabled context
// with a positive duration makes a track; any other change lands at once.
void View::animatableChanged(AnimatedProperty property, AnimatedValue from) {
    auto& stack = contexts();
    if (stack.empty() || !stack.back().enabled || stack.back().duration <= 0) {
        // A change outside an animation ends a running animation of that property.
        if (animations_) {
            auto& t = animations_->tracks;
            t.erase(
                std::remove_if(t.begin(), t.end(), [&](const Animations::Track& x) { return x.property == property; }),
                t.end());
        }
        return;
    }
    const Context& c = stack.back();
    if (!animations_) animations_ = std::make_shared<Animations>();
    Animations::Track track;
    track.property = property;
    track.from = std::move(from);
    // The delay pushes the start later, so progress stays 0 until then.
    track.start = secondsNow() + c.delay;
    track.duration = c.duration;
    track.options = c.options;
    track.group = c.group;
    auto& t = animations_->tracks;
    // A new change replaces that property's running track instead of adding a second one. The
    // replaced track's group still completes on its own posted timer.
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Animations::Track& x) { return x.property == property; }),
            t.end());
    t.push_back(track);
    Animator::shared().track(*this);
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion) {
    animate(duration, 0, AnimationOptions::none, changes, std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    // The context takes areAnimationsEnabled(), so an animate() nested inside
    // performWithoutAnimation() also applies its changes without animation.
    contexts().push_back({areAnimationsEnabled(), duration, delay, options, group});
    if (changes) changes();
    contexts().pop_back();
    // The completion is posted for the planned end whether or not any track was made. Even with
    // zero duration it runs later from the main run loop, not inside this call.
    RunLoop::main().postAfter(seconds(std::max(0.0, duration + delay)), [group] {
        if (group->completion) group->completion(group->finished);
    });
}

void View::transition(const std::shared_ptr<View>& view, double duration, AnimationOptions options,
                      const std::function<void()>& changes, std::function<void(bool)> completion) {
    // The transition kind sits in bits 20 to 23, and only the value 5 gets the dissolve.
    bool dissolve = ((static_cast<unsigned>(options) >> 20) & 0xF) == 5;
    // The snapshot is taken before the changes, at the window's scale (1 outside a window), so the
    // old look can be drawn over the new model. This needs a snapshotter set through
    // setTransitionSnapshotter().
    if (view && dissolve && duration > 0 && transitionSnapshotter()) {
        double scale = view->window() ? view->window()->scale() : 1;
        auto snapshot = transitionSnapshotter()(*view, scale);
        auto& rs = view->renderState();
        rs.transitionSnapshot = std::move(snapshot);
        rs.transitionStart = secondsNow();
        rs.transitionDuration = duration;
        Animator::shared().track(*view);
    }
    // The changes land at once, underneath the snapshot.
    performWithoutAnimation(changes);
    std::weak_ptr<View> weak = view;
    // The weak capture keeps the pending end from holding the view. The completion gets true even
    // when the view is gone or no snapshot was taken.
    RunLoop::main().postAfter(seconds(std::max(0.0, duration)), [weak, completion = std::move(completion)] {
        if (auto v = weak.lock()) {
            v->renderState().transitionSnapshot.reset();
            v->setNeedsComposite();
        }
        if (completion) completion(true);
    });
}

void View::setTransitionSnapshotter(TransitionSnapshotter snapshotter) {
    transitionSnapshotter() = std::move(snapshotter);
}

// Pushing a disabled context makes every property change inside end that property's running track
// (see animatableChanged).
void View::performWithoutAnimation(const std::function<void()>& changes) {
    contexts().push_back({false, 0, 0, AnimationOptions::none, nullptr});
    if (changes) changes();
    contexts().pop_back();
}

bool View::areAnimationsEnabled() { return contexts().empty() || contexts().back().enabled; }

// Marks the groups of the dropped tracks as unfinished, so their completions get false when they
// fire.
void View::removeAllAnimations() {
    if (!animations_) return;
    for (auto& t : animations_->tracks)
        if (t.group) t.group->finished = false;
    animations_->tracks.clear();
    setNeedsComposite();
}

bool View::hasAnimations() const { return animations_ && !animations_->tracks.empty(); }

// Example: alpha animated from 0 to 1 over one second with ease in-out reads 0.156 at 0.25 s and
// 0.5 at 0.5 s. The track's `from` must hold a double, or std::get throws.
double View::presentationAlpha() const {
    if (!animations_) return alpha_;
    double now = secondsNow();
    const Animations::Track* t = animations_->find(AnimatedProperty::alpha);
    if (!t) return alpha_;
    double from = std::get<double>(t->from);
    return from + (alpha_ - from) * Animations::progress(*t, now);
}

// Each of x, y, width and height is blended with the same eased progress.
Rect View::presentationFrame() const {
    Rect model = frame();
    if (!animations_) return model;
    double now = secondsNow();
    const Animations::Track* t = animations_->find(AnimatedProperty::frame);
    if (!t) return model;
    double p = Animations::progress(*t, now);
    const Rect& f = std::get<Rect>(t->from);
    return {f.x() + (model.x() - f.x()) * p, f.y() + (model.y() - f.y()) * p,
            f.width() + (model.width() - f.width()) * p, f.height() + (model.height() - f.height()) * p};
}

// Each of the six matrix components is blended with the same eased progress.
AffineTransform View::presentationTransform() const {
    if (!animations_) return transform_;
    double now = secondsNow();
    const Animations::Track* t = animations_->find(AnimatedProperty::transform);
    if (!t) return transform_;
    double p = Animations::progress(*t, now);
    const AffineTransform& f = std::get<AffineTransform>(t->from);
    const AffineTransform& m = transform_;
    return {f.a + (m.a - f.a) * p, f.b + (m.b - f.b) * p,    f.c + (m.c - f.c) * p,
            f.d + (m.d - f.d) * p, f.tx + (m.tx - f.tx) * p, f.ty + (m.ty - f.ty) * p};
}

// The background colour has no track, so the layer's current value is returned.
Color View::presentationBackgroundColor() const { return layer_->backgroundColor(); }

}  // namespace platform
