// The view debugger's JSON and the visibility rules that flows rely on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/ViewTreeDump.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace {

TEST(ViewTreeDump, TreeJsonHasWhatIsOnScreenAndWhere) {
    RunLoop::main().useVirtualClock();
    auto window = View::make<Window>(Device::phone());
    auto box = View::make<View>(Rect{10, 100, 200, 100});
    box->setAlpha(0.5);
    auto button = View::make<Button>(ButtonType::custom, Rect{20, 30, 80, 40});
    button->setAccessibilityIdentifier("save");
    button->setTitle("Save");
    button->setImage(Image::named("btn-copy"));
    box->addSubview(button);
    window->addSubview(box);
    window->layoutIfNeeded();

    auto json = nlohmann::json::parse(viewTreeJson(*window));
    const auto& b = json["children"][0]["children"][0];
    EXPECT_EQ(b["type"], "Button");
    EXPECT_EQ(b["id"], "save");
    EXPECT_EQ(b["frame"], nlohmann::json::array({30, 130, 80, 40}));
    EXPECT_EQ(b["text"], "Save");
    EXPECT_EQ(b["image"], "btn-copy");
    EXPECT_EQ(b["hidden"], false);
    EXPECT_EQ(b["userInteraction"], true);
    EXPECT_EQ(json["children"][0]["alpha"], 0.5);
    EXPECT_EQ(b["visible"], true);
}

TEST(ViewTreeDump, HiddenTransparentAndClippedViewsAreNotVisible) {
    RunLoop::main().useVirtualClock();
    auto window = View::make<Window>(Device::phone());
    auto clip = View::make<View>(Rect{0, 0, 100, 100});
    clip->setClipsToBounds(true);
    window->addSubview(clip);
    auto make = [&](const std::string& text, Rect frame) {
        auto b = View::make<Button>(ButtonType::system, frame);
        b->setTitle(text);
        clip->addSubview(b);
        return b;
    };
    make("inside", {10, 10, 60, 30});
    make("outside", {10, 150, 60, 30});  // clipped away
    make("hidden", {10, 50, 60, 30})->setHidden(true);
    make("faded", {10, 50, 60, 30})->setAlpha(0);
    window->layoutIfNeeded();
    EXPECT_EQ(findVisibleViewsWithText(*window, "inside").size(), 1u);
    for (const char* t : {"outside", "hidden", "faded"}) EXPECT_TRUE(findVisibleViewsWithText(*window, t).empty()) << t;
    // A whole-text regular expression matches too; the button wins over its own label.
    auto found = findVisibleViewsWithText(*window, "ins.*");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(viewTypeName(*found[0]), "Button");
}

}  // namespace
