// The view debugger's JSON and the visibility rules that flows rely on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/ViewTreeDump.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace {

// Checks the JSON fields for a button inside a half-transparent box.
TEST(ViewTreeDump, TreeJsonHasWhatIsOnScreenAndWhere) {
    RunLoop::main().useVirtualClock();
    auto window = View::make<Window>(Device::phone());
    auto box = View::make<View>(Rect{10, 100, 200, 100});
    // The box's alpha of 0.5 appears in its own JSON, yet the button inside it still counts as
    // visible; only zero alpha hides a view (see the next test).
    box->setAlpha(0.5);
    auto button = View::make<Button>(ButtonType::custom, Rect{20, 30, 80, 40});
    button->setAccessibilityIdentifier("save");
    button->setTitle("Save");
    button->setImage(Image::named("btn-copy"));
    box->addSubview(button);
    window->addSubview(box);
    window->layoutIfNeeded();

    // children[0] is the box and its children[0] is the button. Frames are in window coordinates:
    // (10,100) + (20,30) gives (30,130).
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

// All four buttons sit inside a 100x100 view that clips. Only "inside" lies within it, is shown
// and is opaque.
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
    // y = 150 starts below the clip view's 100-point height, so nothing of it is drawn.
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

// A view is seen where no view above it that would take the touch covers it: bars and sheets
// hide it, views that ignore touches or lie below do not, nor do the other views of its own
// cell (a touch there still selects the cell), though a control in that cell does.
TEST(ViewTreeDump, ViewsThatWouldTakeTheTouchCoverWhatIsBelow) {
    // Builds a cell holding the label "Target" at window rect {20, 100, 200, 40}. Each case adds
    // something above or beside it and checks every visibility query against the same expectation.
    RunLoop::main().useVirtualClock();
    struct Case {
        const char* name;
        std::function<void(Window&, View& cell)> cover;
        std::optional<Rect> seen;  // the largest part seen; nothing when none
        bool whole;
        // Expected result of describeView for the first covering view: its type followed by its
        // accessibility identifier in quotes. An empty string means nothing covers.
        const char* coveredBy;
    };
    auto bar = [](Rect frame) {
        auto v = View::make<View>(frame);
        v->setAccessibilityIdentifier("bar");
        return v;
    };
    // The label's window rect: cell origin (20,100) plus label frame (0,0,200,40).
    const Rect label{20, 100, 200, 40};
    for (const Case& c : std::initializer_list<Case>{
             {"nothing above", [](Window&, View&) {}, label, true, ""},
             {"a bar over its lower half",
              [&](Window&w, View&) {
                  // Covers window y 120 to 220. Only y 100 to 120 of the label stays seen, giving
                  // {20, 100, 200, 20}.
                  w.addSubview(bar({0, 120, 390, 100}));
              },
              Rect{20, 100, 200, 20}, false, "View \"bar\""},
             {"a bar over all of it",
              [&](Window&w, View&) {
                  // Covers y 80 to 180, which contains all of the label's y 100 to 140, so nothing
                  // is seen.
                  w.addSubview(bar({0, 80, 390, 100}));
              },
              std::nullopt, false, "View \"bar\""},
             {"a bar over its middle",
              [&](Window&w, View&) {
                  // Covers x 100 to 120. The label splits into x 20 to 100 (80 wide) and x 120 to
                  // 220 (100 wide); the wider part is expected first.
                  w.addSubview(bar({100, 0, 20, 844}));
              },
              Rect{120, 100, 100, 40}, false, "View \"bar\""},
             {"a bar that ignores touches",
              [&](Window&w, View&) {
                  auto b = bar({0, 80, 390, 100});
                  b->setUserInteractionEnabled(false);
                  w.addSubview(b);
              },
              label, true, ""},
             {"a hidden bar",
              [&](Window&w, View&) {
                  auto b = bar({0, 80, 390, 100});
                  b->setHidden(true);
                  w.addSubview(b);
              },
              label, true, ""},
             {"a bar below it",
              [&](Window&w, View&) {
                  // Index 0 places the bar behind the cell in the window's subviews.
                  w.insertSubview(bar({0, 80, 390, 100}), 0);
              },
              label, true, ""},
             {"a bar outside its parent's bounds",
              [&](Window&w, View&) {
                  auto holder = View::make<View>(Rect{0, 600, 390, 50});
                  // The holder sits at y 600, so the bar's window rect is y 80 to 180 and overlaps
                  // the label. Because the bar lies outside the holder's bounds, it still must not
                  // count as covering.
                  holder->addSubview(bar({0, -520, 390, 100}));
                  w.addSubview(holder);
              },
              label, true, ""},
             {"an overlay of its own cell",
              [&](Window&, View&cell) {
                  cell.addSubview(bar({0, 0, 200, 100}));
              },
              label, true, ""},
             {"a button of its own cell",
              [&](Window&, View&cell) {
                  // The heart spans x 150 to 200 in the cell, which is window x 170 to 220. That
                  // leaves x 20 to 170 of the label seen, 150 wide.
                  auto heart = View::make<Button>(ButtonType::custom, Rect{150, 0, 50, 40});
                  heart->setAccessibilityIdentifier("heart");
                  cell.addSubview(heart);
              },
              Rect{20, 100, 150, 40}, false, "Button \"heart\""},
         }) {
        auto window = View::make<Window>(Device::phone());
        auto cell = View::make<CollectionViewCell>(Rect{20, 100, 200, 100});
        auto title = View::make<Label>(Rect{0, 0, 200, 40});
        title->setText("Target");
        cell->addSubview(title);
        window->addSubview(cell);
        c.cover(*window, *cell);
        window->layoutIfNeeded();

        // front() is compared with the case's `seen`, the largest part per that field's comment;
        // an empty list means nothing is seen.
        auto seen = unobscuredRectsInWindow(*title);
        EXPECT_EQ(seen.empty() ? std::nullopt : std::optional<Rect>(seen.front()), c.seen) << c.name;
        EXPECT_EQ(isVisibleOnScreen(*title), c.seen.has_value()) << c.name;
        EXPECT_EQ(findVisibleViewsWithText(*window, "Target").size(), c.seen ? 1u : 0u) << c.name;
        // Whole visibility requires the label to be seen entirely. Any cover that leaves it partly
        // seen turns this false.
        EXPECT_EQ(isWhollyVisibleOnScreen(*title), c.whole) << c.name;
        auto covering = viewsCovering(*title);
        EXPECT_EQ(covering.empty() ? std::string() : describeView(*covering.front()), c.coveredBy) << c.name;
    }
}

}  // namespace
