#pragma once
// The two shared view operations of the screens: the screen background (appBackground colour
// and the "background" picture behind everything) and the card gradient (accentGradient from
// left to right, one layer at the back, refitted on later calls). Main thread only.
#include <memory>

#include "platform/ui/View.h"

namespace velmora {

// For a screen's root view: background colour appBackground; a new image view of the
// "background" asset, scale-aspect-fill, framed to the root view's bounds now, inserted at
// index 0 behind every subview.
void applyScreenBackground(platform::View& screenRootView);

// Gives `view` one gradient layer at index 0 of its layer, sized to its bounds; a second call
// only sets that layer's frame to the view's current bounds.
void applyCardGradient(platform::View& view);

}  // namespace velmora
