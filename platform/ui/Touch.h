#pragma once
// One finger (or mouse button) on the screen, as handed to a view's touch hooks.
#include <memory>

#include "platform/graphics/Geometry.h"

namespace platform {

class View;

struct Touch {
    enum class Phase { began, moved, stationary, ended, cancelled };
    Phase phase = Phase::began;
    Point locationInWindow;  // root-view coordinates
    Point previousLocationInWindow;
    int tapCount = 1;
    double timestamp = 0;      // seconds on the main run loop's clock
    std::weak_ptr<View> view;  // the view the touch began in (hit-test result)

    // The location in `view`'s coordinates (window coordinates when null).
    Point locationIn(const View* view) const;
    Point previousLocationIn(const View* view) const;
};

}  // namespace platform
