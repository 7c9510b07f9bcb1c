// The download status button: each state's look on both idioms, and the dots of the
// downloading state on the virtual clock.
#include <gtest/gtest.h>

#include "app/detail/DownloadStatecButton.h"
#include "app/shell/AppColors.h"
#include "platform/ui/kit/Window.h"

using namespace platform;
using namespace velmora;
using State = CommonBasiclyButtonButtonType;

namespace {

// Checks the download status button in two ways. For each of its four states on both phone and
// tablet, it checks the text, colours, border, icon, and whether a dot timer exists, along with
// the button's height, corner radius and font after layout. On the virtual clock, it checks the
// dot animation, that the dots stop when the button leaves the downloading state, and that the
// timer is invalidated once the button is gone. DeviceScope swaps the current device for its own
// lifetime and restores the saved one in its destructor, so each idiom's pass leaves the global
// device as it found it. setState drives the button the way the detail screen does: set btnType,
// drop any running timer, then call updateAppearance.
struct DeviceScope {
    explicit DeviceScope(const Device& device) : saved(Device::current()) { Device::setCurrent(device); }
    ~DeviceScope() { Device::setCurrent(saved); }
    Device saved;
};

// As the detail screen changes the state.
void setState(DownloadStatecButton& button, State state) {
    button.btnType = state;
    // The old timer is invalidated before the pointer is dropped so it cannot fire against the new
    // state; updateAppearance then decides afresh whether a timer is needed.
    if (button.timer) button.timer->invalidate();
    button.timer.reset();
    button.updateAppearance();
}

// Returns an empty string when the icon view has no image, which matches the downloading case,
// whose expected icons are empty.
std::string iconName(DownloadStatecButton& button) {
    return button.buttonIcon().image() ? button.buttonIcon().image()->name() : "";
}

TEST(DownloadStatecButton, EachStateShowsItsTextColoursAndIconForEachIdiom) {
    struct Case {
        State state;
        std::string text;
        Color background, borderColor, textColor;
        double border;
        std::string phoneIcon, tabletIcon;
    };
    std::vector<Case> cases = {
        {State::common, "DOWNLOAD", accentPurple(), Color::black(), primaryText(), 0, "getMods", "getMods-ipad"},
        {State::downloading, "DOWNLOADING...", accentPurple(), Color::black(), primaryText(), 0, "", ""},
        {State::successful, "DONE", Color::clear(), successGreen(), successGreen(), 1, "btn-success",
         "btn-success-ipad"},
        {State::failed, "FAILED", Color::clear(), failureRed(), failureRed(), 1, "btn-error", "btn-error-ipad"},
    };
    for (const Device& device : {Device::phone(), Device::tablet()}) {
        DeviceScope scope(device);
        // The main run loop is switched to the virtual clock before the button exists, so any
        // timer the button starts fires only when a test advances the clock.
        RunLoop::main().useVirtualClock();
        auto window = View::make<Window>(device);
        auto button = platform::View::make<DownloadStatecButton>();
        window->addSubview(button);
        // Only the side edges and the top are pinned, so the 56 or 96 point height checked below
        // comes from the button itself.
        LayoutConstraint::activate({button->leadingAnchor().constraintEqualTo(window->leadingAnchor(), 16),
                                    button->trailingAnchor().constraintEqualTo(window->trailingAnchor(), -16),
                                    button->topAnchor().constraintEqualTo(window->topAnchor(), 100)});
        window->layoutIfNeeded();
        bool pad = device.isPad();
        EXPECT_EQ(button->frame().height(), pad ? 96 : 56);
        EXPECT_EQ(button->layer().cornerRadius(), pad ? 48 : 28);
        EXPECT_EQ(button->buttonIcon().frame().size, (Size{pad ? 48.0 : 24.0, pad ? 48.0 : 24.0}));
        EXPECT_EQ(button->label().font().fontName(), "TitilliumWeb-SemiBold");
        EXPECT_EQ(button->label().font().pointSize(), pad ? 40 : 22);
        // No platform title is set; the visible text lives in the button's own label.
        EXPECT_EQ(button->currentTitle(), std::nullopt);
        // A new button shows the ready state at once.
        EXPECT_EQ(button->label().text(), "DOWNLOAD");
        EXPECT_EQ(iconName(*button), pad ? "getMods-ipad" : "getMods");
        for (const Case& c : cases) {
            setState(*button, c.state);
            EXPECT_EQ(button->label().text(), c.text) << device.name;
            EXPECT_EQ(button->backgroundColor(), c.background) << c.text;
            EXPECT_EQ(button->layer().borderWidth(), c.border) << c.text;
            // Border colour is checked only when a border is drawn; the filled states have width
            // 0, so their listed black is never compared.
            if (c.border > 0) {
                EXPECT_EQ(button->layer().borderColor(), c.borderColor) << c.text;
            }
            EXPECT_EQ(button->label().textColor(), c.textColor) << c.text;
            EXPECT_EQ(iconName(*button), pad ? c.tabletIcon : c.phoneIcon) << c.text;
            // Only the downloading state holds a timer, and setState drops the previous one, so
            // this also shows that no timer survives from the prior state.
            EXPECT_EQ(button->timer != nullptr, c.state == State::downloading) << c.text;
        }
    }
}

TEST(DownloadStatecButton, DotsCycleEveryPointThreeSecondsWhileDownloading) {
    RunLoop::main().useVirtualClock();
    auto button = platform::View::make<DownloadStatecButton>();
    // Records the label now and after each of five 0.3 s steps, giving six samples to match the
    // six entries of cycle.
    auto dots = [&] {
        std::vector<std::string> seen{button->label().text()};
        for (int i = 0; i < 5; ++i) {
            RunLoop::main().advance(seconds(0.3));
            seen.push_back(button->label().text());
        }
        return seen;
    };
    // The label starts at three dots, and each 0.3 s tick then moves the count through 1, 2, 3, 0,
    // 1: at 0.3, 0.6, 0.9, 1.2 and 1.5 s.
    const std::vector<std::string> cycle = {"DOWNLOADING...", "DOWNLOADING.", "DOWNLOADING..",
                                            "DOWNLOADING...", "DOWNLOADING",  "DOWNLOADING."};
    setState(*button, State::downloading);
    EXPECT_EQ(dots(), cycle);

    // Leaving the state stops the dots.
    setState(*button, State::successful);
    // 1.2 s would be four ticks of the old timer, so the label staying DONE shows that nothing
    // touches it any more.
    RunLoop::main().advance(seconds(1.2));
    EXPECT_EQ(button->label().text(), "DONE");

    // Entering it again starts over from three dots.
    setState(*button, State::downloading);
    // The same six samples as the first run, so re-entering starts a new count at three dots
    // instead of resuming where the old one stopped.
    EXPECT_EQ(dots(), cycle);
}

TEST(DownloadStatecButton, TheDotTimerDoesNothingOnceTheButtonIsGone) {
    RunLoop::main().useVirtualClock();
    auto button = platform::View::make<DownloadStatecButton>();
    setState(*button, State::downloading);
    // The shared copy keeps the Timer object alive after the button is released, so its validity
    // can still be read below.
    std::shared_ptr<Timer> timer = button->timer;
    button.reset();
    // 0.9 s spans three tick periods; the check requires the timer to be invalid once the button
    // that owned it was destroyed.
    RunLoop::main().advance(seconds(0.9));
    EXPECT_FALSE(timer->isValid());
}

}  // namespace
