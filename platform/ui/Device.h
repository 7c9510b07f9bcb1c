#pragma once
// The device the UI is laid out for: idiom, screen size in points, scale, safe-area insets and
// layout direction. One current device for the process; set it before building views.
// Main thread (tests and tools may switch it between runs).
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {

enum class UserInterfaceIdiom { unspecified = -1, phone = 0, pad = 1 };
enum class LayoutDirection { leftToRight, rightToLeft };

struct Device {
    std::string name;
    UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;
    Size screenSize;   // points, portrait
    double scale = 1;  // pixels per point
    EdgeInsets safeAreaInsets;
    LayoutDirection layoutDirection = LayoutDirection::leftToRight;

    bool isPad() const { return userInterfaceIdiom == UserInterfaceIdiom::pad; }
    Rect screenBounds() const { return {0, 0, screenSize.width, screenSize.height}; }

    // 390 x 844 points at 3x, safe area 47 top / 34 bottom.
    static Device phone();
    // 1024 x 1366 points at 2x, safe area 24 top / 20 bottom.
    static Device tablet();

    static const Device& current();
    static void setCurrent(const Device& device);
};

}  // namespace platform
