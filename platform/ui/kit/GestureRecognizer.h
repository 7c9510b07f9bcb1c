#pragma once
// Gesture recognisers attached to views. A tap recogniser fires its action when a touch that
// began in its view ends there without having moved far; the touched view then gets
// touchesCancelled instead of touchesEnded (cancelsTouchesInView). The window asks for them
// (recognizersFor) when it delivers touches. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

class View;

class GestureRecognizer {
public:
    virtual ~GestureRecognizer() = default;
    View* view() const;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    // Where the gesture happened, in `view`'s coordinates (window coordinates when null).
    Point locationIn(const View* view) const;

    // The window's hooks: a touch began / ended at a window point.
    virtual void touchBegan(Point) {}
    // True when the gesture was recognised (its action has run).
    virtual bool touchEnded(Point) { return false; }

protected:
    Point location_;

private:
    friend void addGestureRecognizer(View& view, std::shared_ptr<GestureRecognizer> recognizer);
    // The view's own layer lives exactly as long as the view and exists already while the
    // view is being constructed, so it tells whether the view is still there.
    View* view_ = nullptr;
    std::weak_ptr<const void> viewLife_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};

class TapGestureRecognizer : public GestureRecognizer {
public:
    explicit TapGestureRecognizer(std::function<void(TapGestureRecognizer&)> action) : action_(std::move(action)) {}
    // target->action() on a tap; the target must outlive the recogniser's view (it usually owns it).
    template <typename T>
    static std::shared_ptr<TapGestureRecognizer> make(T* target, void (T::*action)()) {
        return std::make_shared<TapGestureRecognizer>([target, action](TapGestureRecognizer&) { (target->*action)(); });
    }

    void touchBegan(Point windowPoint) override;
    bool touchEnded(Point windowPoint) override;

private:
    std::function<void(TapGestureRecognizer&)> action_;
    Point start_;
    bool tracking_ = false;
};

void addGestureRecognizer(View& view, std::shared_ptr<GestureRecognizer> recognizer);
void removeGestureRecognizer(View& view, const GestureRecognizer* recognizer);
std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers(const View& view);

}  // namespace platform
