// The no-internet alert on both idioms: what the box holds, its sizes, and the "OK" fade.
#include <gtest/gtest.h>

#include "app/connectivity/NetworkAlertDisplayManager.h"
#include "app/shell/AppColors.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/GradientLayer.h"
#include "tests/connectivity/ConnectivityTestApp.h"

using namespace velmora;
using namespace platform;
using connectivity_test::alertsIn;

namespace {

// Fixture for the alert tests. SetUp puts the main run loop on a virtual clock, so that `advance`
// moves time by exact steps. TearDown terminates the shared application, so the next test launches
// into an app with no windows left over.
struct AlertFixture : ::testing::Test {
    void SetUp() override { RunLoop::main().useVirtualClock(); }
    void TearDown() override { Application::shared().terminate(); }
    // Launches a one-window app on the given device and asks the shared display manager for the
    // alert. It advances the clock and forces layout, expects exactly one alert in the window, and
    // returns that alert. It also sets `window`, which the tests read afterwards.
    NoInternetConnectionErrorAlertView& show(const Device& device) {
        window = &connectivity_test::launchOneWindowApp(device);
        NetworkAlertDisplayManager::shared().showNoInternetAlert();
        // The manager presents the alert later on the main queue, as the key-window test in the
        // reachability tests shows. Without this 10 ms advance, `alertsIn` would find nothing and
        // the `EXPECT_EQ` below would fail.
        RunLoop::main().advance(seconds(0.01));
        window->layoutIfNeeded();
        auto alerts = alertsIn(*window);
        EXPECT_EQ(alerts.size(), 1u);
        return *alerts.at(0);
    }
    Window* window = nullptr;
};

// Returns the first sublayer of the view's own layer that is a GradientLayer, or null when there
// is none. Only direct sublayers are searched.
GradientLayer* gradientOf(View& view) {
    for (const auto& layer : view.layer().sublayers())
        if (auto* gradient = dynamic_cast<GradientLayer*>(layer.get())) return gradient;
    return nullptr;
}

// Each table row checks one idiom against its expected sizes. For example, the phone box is 343 by
// 232 with a radius of 24, and the tablet box is 620 by 434 with a radius of 48. The alert's own
// corner radius is 24 for both idioms, unlike the box's.
TEST_F(AlertFixture, LaysOutTheBoxForEachIdiom) {
    const struct {
        Device device;
        Size box;
        double boxRadius, imageTop, labelGap, inset, buttonGap, buttonHeight, buttonRadius, fontSize;
        const char* image;
    } idioms[] = {
        {Device::phone(), {343, 232}, 24, 32, 16, 16, 20, 56, 28, 22, "wifi-no-internet"},
        {Device::tablet(), {620, 434}, 48, 64, 32, 32, 40, 96, 48, 44, "wifi-no-internet-ipad"},
    };
    for (const auto& idiom : idioms) {
        SCOPED_TRACE(idiom.device.name);
        auto& alert = show(idiom.device);
        const Rect bounds = window->bounds();
        // The alert fills the whole window, clips to its rounded corners and has a clear
        // background, so the picture and the box show through.
        EXPECT_EQ(alert.frame(), bounds);
        EXPECT_TRUE(alert.clipsToBounds());
        EXPECT_EQ(alert.layer().cornerRadius(), 24);
        EXPECT_EQ(alert.backgroundColor(), Color::clear());

        // The "background" picture covers the whole window, behind the box.
        auto* background = dynamic_cast<ImageView*>(alert.subviews().at(0).get());
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->image()->name(), "background");
        EXPECT_EQ(background->contentMode(), ContentMode::scaleAspectFill);
        EXPECT_EQ(background->frame(), alert.bounds());

        View& box = alert.mainContentContainer();
        EXPECT_EQ(box.frame().size, idiom.box);
        // The box is centred in the window on both axes. Its size comes from the table and does
        // not depend on the window size.
        EXPECT_DOUBLE_EQ(box.frame().midX(), bounds.midX());
        EXPECT_DOUBLE_EQ(box.frame().midY(), bounds.midY());
        EXPECT_EQ(box.backgroundColor(), surfaceBackground());
        EXPECT_EQ(box.layer().cornerRadius(), idiom.boxRadius);
        EXPECT_TRUE(box.clipsToBounds());

        ImageView& picture = alert.internetStatusImage();
        EXPECT_EQ(picture.image()->name(), idiom.image);
        EXPECT_EQ(picture.contentMode(), ContentMode::scaleAspectFit);
        // The picture is centred horizontally in the box, at x 171.5 on phone (343 / 2) and 310 on
        // tablet. Its top sits `imageTop` below the box top, in the box's own coordinates.
        EXPECT_DOUBLE_EQ(picture.frame().midX(), idiom.box.width / 2);
        EXPECT_DOUBLE_EQ(picture.frame().minY(), idiom.imageTop);

        Label& label = alert.connectionLabelStatuc();
        EXPECT_EQ(label.text(), "No internet connection");
        EXPECT_EQ(label.textAlignment(), TextAlignment::center);
        EXPECT_EQ(label.textColor(), primaryText());
        EXPECT_EQ(label.font().fontName(), "TitilliumWeb-SemiBold");
        EXPECT_EQ(label.font().pointSize(), idiom.fontSize);
        // The label spans the box less the inset on each side, from x 16 to 327 on phone and from
        // 32 to 588 on tablet. It starts `labelGap` below the picture.
        EXPECT_DOUBLE_EQ(label.frame().minX(), idiom.inset);
        EXPECT_DOUBLE_EQ(label.frame().maxX(), idiom.box.width - idiom.inset);
        EXPECT_DOUBLE_EQ(label.frame().minY(), picture.frame().maxY() + idiom.labelGap);

        Button& ok = alert.confirmationButton();
        EXPECT_EQ(ok.buttonType(), ButtonType::system);
        EXPECT_EQ(ok.title(ControlState::normal), "OK");
        EXPECT_EQ(ok.titleColor(ControlState::normal), primaryText());
        EXPECT_EQ(ok.titleLabel()->font().pointSize(), idiom.fontSize);
        EXPECT_EQ(ok.layer().cornerRadius(), idiom.buttonRadius);
        EXPECT_TRUE(ok.clipsToBounds());
        EXPECT_DOUBLE_EQ(ok.frame().minX(), idiom.inset);
        EXPECT_DOUBLE_EQ(ok.frame().width(), idiom.box.width - 2 * idiom.inset);
        EXPECT_DOUBLE_EQ(ok.frame().minY(), label.frame().maxY() + idiom.buttonGap);
        EXPECT_DOUBLE_EQ(ok.frame().height(), idiom.buttonHeight);
        EXPECT_LE(ok.frame().maxY(), idiom.box.height) << "the button fits in the box";
        GradientLayer* gradient = gradientOf(ok);
        ASSERT_NE(gradient, nullptr);
        // The gradient must match the button's bounds after layout, so its frame has to be
        // refitted when the button is resized.
        EXPECT_EQ(gradient->frame(), ok.bounds()) << "refitted after layout";

        // Ends this row's app so that the next `show` launches a fresh one. TearDown terminates
        // again after the last row.
        Application::shared().terminate();
    }
}

// The tap callback runs at once, when the touch ends. After 0.15 s the alert is still attached and
// partly faded, with its presentation alpha strictly between 0 and 1. By 0.35 s in total it has
// been removed.
TEST_F(AlertFixture, OkCallsBackAtOnceAndRemovesTheAlertAfterTheFade) {
    auto& alert = show(Device::phone());
    int taps = 0;
    alert.onErrInternetAlertButtonTapped = [&] { ++taps; };
    // `sendTouch` takes a point in window coordinates, so the button's centre is converted to the
    // window by passing a null target view.
    const Point ok = alert.confirmationButton().convertPointTo(alert.confirmationButton().bounds().center(), nullptr);
    window->sendTouch(Window::TouchPhase::began, ok);
    window->sendTouch(Window::TouchPhase::ended, ok);
    EXPECT_EQ(taps, 1) << "before the fade has finished";
    RunLoop::main().advance(seconds(0.15));
    ASSERT_EQ(alertsIn(*window).size(), 1u);
    EXPECT_GT(alert.presentationAlpha(), 0.0);
    EXPECT_LT(alert.presentationAlpha(), 1.0);
    RunLoop::main().advance(seconds(0.2));
    EXPECT_TRUE(alertsIn(*window).empty());
}

// The point (10, 10) lies outside the centred phone box, in the area covered only by the
// full-window alert. The hit must still land on the alert or one of its subviews.
TEST_F(AlertFixture, BlocksTouchesToTheWindowBelow) {
    auto& alert = show(Device::phone());
    View* hit = window->hitTest({10, 10});
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == &alert || hit->isDescendantOf(&alert));
}

}  // namespace
