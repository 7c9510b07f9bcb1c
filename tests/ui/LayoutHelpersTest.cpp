// The layout helpers: the frames they lead to, and the constraints they hand back.
#include "platform/ui/LayoutHelpers.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/RootView.h"

using namespace platform;

namespace {

std::string str(const Rect& r) {
    char b[96];
    std::snprintf(b, sizeof b, "%g,%g %gx%g", r.x(), r.y(), r.width(), r.height());
    return b;
}

struct LayoutHelpersTest : ::testing::Test {
    void SetUp() override {
        RunLoop::main().useVirtualClock();
        Device::setCurrent(Device::phone());
    }
    void TearDown() override { Device::setCurrent(Device::phone()); }
    std::shared_ptr<RootView> root = View::make<RootView>(Device::phone());
};

// A header under the safe area, a list filling the rest, a badge fixed in the list's centre,
// laid out as a screen would be: the helpers called before the views join the tree.
class Screen : public View {
public:
    Screen() {
        header = View::make<View>();
        list = View::make<View>();
        badge = View::make<View>();
        headerPins = pin(*header, safeAreaLayoutGuide(), {.top = 8, .leading = 16, .trailing = 16});
        LayoutConstraint::activate({header->heightAnchor().constraintEqualToConstant(40)});
        fillBelow(*list, *header, *this, 12);
        centerIn(*badge, *list, {10, -20});
        fixSize(*badge, {30, 20});
        addSubview(header);
        addSubview(list);
        list->addSubview(badge);
    }
    std::shared_ptr<View> header, list, badge;
    PinnedConstraints headerPins;
};

}  // namespace

TEST_F(LayoutHelpersTest, AScreenLaidOutWithTheHelpers) {
    auto screen = View::make<Screen>();
    root->addSubview(screen);
    pinEdges(*screen, *root);
    root->layoutIfNeeded();
    EXPECT_EQ(str(screen->frame()), "0,0 390x844");
    EXPECT_EQ(str(screen->header->frame()), "16,55 358x40");  // 47 safe area + 8
    EXPECT_EQ(str(screen->list->frame()), "0,107 390x737");
    EXPECT_EQ(str(screen->badge->frame()), "190,338.5 30x20");  // centre (195, 368.5) moved by (10, -20)
    EXPECT_FALSE(screen->header->translatesAutoresizingMaskIntoConstraints());

    // Only the edges asked for are constrained; each comes back by name to be changed.
    const PinnedConstraints& pins = screen->headerPins;
    EXPECT_TRUE(pins.top && pins.leading && pins.trailing);
    EXPECT_FALSE(pins.bottom || pins.centerX || pins.width);
    EXPECT_EQ(pins.all().size(), 3u);
    pins.top->setConstant(20);
    root->layoutIfNeeded();
    EXPECT_EQ(str(screen->header->frame()), "16,67 358x40");
}

TEST_F(LayoutHelpersTest, InsetsCountInwardAndLeadingFollowsTheLayoutDirection) {
    struct Case {
        LayoutDirection direction;
        const char* frame;
    };
    for (const Case& c :
         {Case{LayoutDirection::leftToRight, "10,20 350x790"}, Case{LayoutDirection::rightToLeft, "30,20 350x790"}}) {
        Device device = Device::phone();
        device.layoutDirection = c.direction;
        Device::setCurrent(device);
        auto box = View::make<View>();
        root->addSubview(box);
        auto made = pinEdges(*box, *root, {.top = 20, .left = 10, .bottom = 34, .right = 30});
        root->layoutIfNeeded();
        EXPECT_EQ(str(box->frame()), c.frame);
        // Deactivated, they leave the view to other constraints.
        LayoutConstraint::deactivate(made.all());
        for (const auto& constraint : made.all()) EXPECT_FALSE(constraint->isActive());
        fixSize(*box, {50, 60});
        pin(*box, *root, {.top = 0, .leading = 0});
        root->layoutIfNeeded();
        EXPECT_EQ(str(box->frame()), c.direction == LayoutDirection::leftToRight ? "0,0 50x60" : "340,0 50x60");
        box->removeFromSuperview();
    }
}
