/*
 * Puts the screen looks at the very back of a view: a picture view behind the root's subviews, or
 * a gradient sublayer behind the layer's other sublayers.
 */
#include "app/shell/ScreenAppearance.h"

#include "app/shell/AppColors.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"

namespace velmora {

void applyScreenBackground(platform::View& screenRootView) {
    screenRootView.setBackgroundColor(appBackground());
    auto background = platform::View::make<platform::ImageView>(screenRootView.bounds());
    background->setImage(platform::Image::named("background"));
    background->setContentMode(platform::ContentMode::scaleAspectFill);
    // Each call adds a new picture view at index 0, so calling this twice on one root leaves two
    // pictures stacked.
    screenRootView.insertSubview(background, 0);
}

void applyCardGradient(platform::View& view) {
    platform::Layer& layer = view.layer();
    for (const auto& sub : layer.sublayers()) {
        // Only a GradientLayer is matched, so the first such sublayer is taken as the card
        // gradient, whoever added it.
        if (auto gradient = std::dynamic_pointer_cast<platform::GradientLayer>(sub)) {
            gradient->setFrame(view.bounds());
            return;
        }
    }
    auto gradient = platform::GradientLayer::make();
    gradient->setColors(accentGradient());
    // Both points have y 0.5 and differ only in x, so the colours change along the horizontal
    // only.
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
    gradient->setFrame(view.bounds());
    layer.insertSublayer(gradient, 0);
}

}  // namespace velmora
