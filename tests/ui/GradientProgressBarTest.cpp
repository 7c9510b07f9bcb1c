// The gradient progress bar: the fill follows the clamped progress, spans the filled part with
// the gradient, and glides to an animated value from where it is shown.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/GradientProgressBar.h"

using namespace platform;

namespace {

// Returns the first GradientLayer among the fill view's sublayers, or nullptr when there is none.
// The loop stops at the first match, so any later gradient layer is never looked at.
const GradientLayer* gradientOf(const View& fill) {
    for (const auto& layer : fill.layer().sublayers())
        if (auto* gradient = dynamic_cast<const GradientLayer*>(layer.get())) return gradient;
    return nullptr;
}

TEST(GradientProgressBar, FillFollowsTheClampedProgress) {
    auto bar = View::make<GradientProgressBar>(Rect{0, 0, 200, 40});
    const std::vector<Color> colors = {Color::rgba8(0x6E, 0x4E, 0xDD), Color::rgba8(0x9B, 0x5A, 0xE2)};
    bar->setGradientColors(colors);
    // Each case gives the value set, the value expected back after clamping to 0..1, and the fill
    // width, which is that value times the 200-point bar. For example, 1.0323 is kept as 1 and
    // gives 200, -0.2 is kept as 0 and gives 0, and 0.25 gives 50.
    const struct {
        float set, kept, width;
    } cases[] = {{0.5f, 0.5f, 100}, {1.0323f, 1, 200}, {-0.2f, 0, 0}, {0.25f, 0.25f, 50}};
    for (const auto& c : cases) {
        bar->setProgress(c.set, false);
        // Layout is forced so the fill and gradient frames are current before they are checked.
        bar->layoutIfNeeded();
        EXPECT_FLOAT_EQ(bar->progress(), c.kept) << c.set;
        EXPECT_EQ(bar->fillView().frame(), (Rect{0, 0, c.width, 40})) << c.set;
        const GradientLayer* gradient = gradientOf(bar->fillView());
        ASSERT_NE(gradient, nullptr);
        EXPECT_EQ(gradient->colors(), colors);
        EXPECT_EQ(gradient->frame(), (Rect{0, 0, c.width, 40})) << "the gradient spans the filled part";
    }
}

TEST(GradientProgressBar, AnimatedProgressGlidesFromWhereItIsShown) {
    RunLoop::main().useVirtualClock();
    auto bar = View::make<GradientProgressBar>(Rect{0, 0, 200, 40});
    bar->setProgress(0.25f, false);
    bar->setProgress(0.75f, true);
    // The model frame jumps to the target at once: 0.75 * 200 = 150. The glide starts from the
    // shown 0.25 * 200 = 50, so halfway must lie strictly between 50 and 150.
    EXPECT_EQ(bar->fillView().frame().width(), 150);
    RunLoop::main().advance(seconds(GradientProgressBar::kAnimationDuration / 2));
    const double halfway = bar->fillView().presentationFrame().width();
    EXPECT_GT(halfway, 50);
    EXPECT_LT(halfway, 150);
    // A layout pass in between leaves the glide alone.
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_TRUE(bar->fillView().hasAnimations());
    // Half a duration has already passed, so advancing a full duration more goes past the end, and
    // the presentation settles on the model width of 150.
    RunLoop::main().advance(seconds(GradientProgressBar::kAnimationDuration));
    EXPECT_EQ(bar->fillView().presentationFrame().width(), 150);
}

}  // namespace
