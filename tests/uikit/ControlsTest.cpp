// Buttons and text fields: target-action, disabled and non-interactive controls, and text
// editing as the delegate sees it (UTF-16 ranges and replacement strings).
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/Pasteboard.h"
#include "platform/ui/kit/StackView.h"
#include "platform/ui/kit/TextField.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace {

// A member-function target, counting how often its action runs.
struct Target {
    int taps = 0;
    void tapped() { ++taps; }
};

// A press and release at the same point, which a control takes as touch-up-inside.
void tap(Window& w, Point p) {
    w.sendTouch(Window::TouchPhase::began, p);
    w.sendTouch(Window::TouchPhase::ended, p);
}

TEST(Button, TouchUpInsideReachesTargetsOnlyWhenEnabledAndInteractive) {
    RunLoop::main().useVirtualClock();
    auto window = View::make<Window>(Device::phone());
    auto button = View::make<Button>(ButtonType::system, Rect{20, 100, 120, 44});
    button->setTitle("Save");
    window->addSubview(button);
    Target target;
    button->addTarget(&target, &Target::tapped, ControlEvent::touchUpInside);
    int closures = 0;
    // A closure action is registered separately from the target, so each can be checked on its
    // own.
    button->addAction([&](Control&) { ++closures; }, ControlEvent::touchUpInside);

    // (60, 120) lies inside the button's frame, which spans x 20 to 140 and y 100 to 144.
    tap(*window, {60, 120});
    EXPECT_EQ(target.taps, 1);
    EXPECT_EQ(closures, 1);

    // Released far away: touch-up-outside, no action.
    window->sendTouch(Window::TouchPhase::began, {60, 120});
    // y 400 is far below the button's 144-point bottom edge, so the release counts as outside.
    window->sendTouch(Window::TouchPhase::moved, {60, 400});
    window->sendTouch(Window::TouchPhase::ended, {60, 400});
    EXPECT_EQ(target.taps, 1);

    button->setEnabled(false);
    tap(*window, {60, 120});
    EXPECT_EQ(target.taps, 1);
    // A disabled system button draws its title in gray.
    EXPECT_EQ(button->currentTitleColor(), Color::gray());

    button->setEnabled(true);
    // Enabled but non-interactive: the touches never reach the button.
    button->setUserInteractionEnabled(false);
    tap(*window, {60, 120});
    EXPECT_EQ(target.taps, 1);

    button->setUserInteractionEnabled(true);
    // Removing the target leaves the closure in place: closures goes from 1 to 2. The drag,
    // disabled and non-interactive taps counted for neither.
    button->removeTarget(&target, ControlEvent::touchUpInside);
    tap(*window, {60, 120});
    EXPECT_EQ(target.taps, 1);
    EXPECT_EQ(closures, 2);
}

TEST(Button, PerStateValuesFallBackToNormal) {
    auto button = View::make<Button>(ButtonType::custom);
    auto normal = Image::named("like-btn-false");
    auto selected = Image::named("like-btn-true");
    // Both images must load from named assets, or the comparisons below mean nothing.
    ASSERT_TRUE(normal && selected);
    button->setBackgroundImage(normal);
    button->setBackgroundImage(selected, ControlState::selected);
    button->setTitle("Off");
    EXPECT_EQ(button->currentBackgroundImage(), normal);
    button->setSelected(true);
    EXPECT_EQ(button->currentBackgroundImage(), selected);
    button->setHighlighted(true);  // highlighted + selected falls back to selected
    EXPECT_EQ(button->currentBackgroundImage(), selected);
    // The title set for the normal state is still shown in the selected, highlighted state.
    EXPECT_EQ(button->currentTitle(), "Off");
}

// Records what the field offers and can refuse it.
struct Recorder : TextFieldDelegate {
    // Every proposed edit is recorded as its UTF-16 range and replacement, including edits that
    // are refused.
    std::vector<std::pair<TextRange, std::string>> changes;
    // When false, the field is told to refuse each proposed change.
    bool accept = true;
    int returns = 0;
    bool shouldChangeCharactersIn(TextField&, TextRange range, const std::string& replacement) override {
        changes.emplace_back(range, replacement);
        return accept;
    }
    bool textFieldShouldReturn(TextField&) override {
        ++returns;
        return true;
    }
};

// The field spans x 16 to 316 and y 100 to 136 in the window. The fixture member keeps the
// recorder alive for the whole test.
struct FieldFixture : ::testing::Test {
    void SetUp() override {
        RunLoop::main().useVirtualClock();
        window = View::make<Window>(Device::phone());
        field = View::make<TextField>(Rect{16, 100, 300, 36});
        window->addSubview(field);
        field->setDelegate(recorder);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TextField> field;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(FieldFixture, TapFocusesAndTypingReportsUtf16Ranges) {
    // (100, 118) falls inside the field, so the tap makes it first responder.
    tap(*window, {100, 118});
    ASSERT_TRUE(field->isFirstResponder());
    // "é" is one UTF-16 unit and the car is two, so the insertion points are 0, 1 and 3, and the
    // caret ends at 4.
    for (const char* c : {"é", "🏎", "x"}) window->sendText(c);
    EXPECT_EQ(field->text(), "é🏎x");
    ASSERT_EQ(recorder->changes.size(), 3u);
    EXPECT_EQ(recorder->changes[0].first, (TextRange{0, 0}));
    EXPECT_EQ(recorder->changes[1].first, (TextRange{1, 0}));
    // The car is two UTF-16 units: "x" goes in at 3.
    EXPECT_EQ(recorder->changes[2].first, (TextRange{3, 0}));
    EXPECT_EQ(field->selectedRange(), (TextRange{4, 0}));

    // Backspace from after the car (caret moved left once) removes both of its units.
    window->sendKey(EditingKey::left);
    window->sendKey(EditingKey::backspace);
    EXPECT_EQ(recorder->changes.back().first, (TextRange{1, 2}));
    EXPECT_EQ(recorder->changes.back().second, "");
    EXPECT_EQ(field->text(), "éx");

    // Selected text is replaced as one range.
    window->sendKey(EditingKey::selectAll);
    window->sendText("ok");
    // "éx" is two UTF-16 units, so select-all offers the range {0, 2} to be replaced.
    EXPECT_EQ(recorder->changes.back().first, (TextRange{0, 2}));
    EXPECT_EQ(field->text(), "ok");
}

TEST_F(FieldFixture, RefusedChangesLeaveTheTextAndEditingEventsFire) {
    int changed = 0, began = 0, ended = 0;
    field->addAction([&](Control&) { ++changed; }, ControlEvent::editingChanged);
    field->addAction([&](Control&) { ++began; }, ControlEvent::editingDidBegin);
    field->addAction([&](Control&) { ++ended; }, ControlEvent::editingDidEnd);
    // Becoming first responder fires editingDidBegin once.
    ASSERT_TRUE(field->becomeFirstResponder());
    field->insertText("abc");
    recorder->accept = false;
    field->insertText("d");
    field->deleteBackward();
    EXPECT_EQ(field->text(), "abc");
    // Only the accepted "abc" counted as an editing change; the refused "d" and backspace did not.
    EXPECT_EQ(changed, 1);
    // The refused backspace was still proposed: it would have removed the "c" at unit 2.
    EXPECT_EQ(recorder->changes.back().first, (TextRange{2, 1}));

    window->sendKey(EditingKey::enter);
    // Enter asks the delegate whether to return; it does not end editing by itself.
    EXPECT_EQ(recorder->returns, 1);
    // Ending editing in an ancestor takes the keyboard away.
    EXPECT_TRUE(endEditing(*window));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    // With no first responder, typed text goes nowhere.
    window->sendText("zzz");
    EXPECT_EQ(field->text(), "abc");
}

TEST_F(FieldFixture, CopyAndPasteGoThroughTheGeneralPasteboard) {
    field->setText("server 10.0.0.1");
    field->becomeFirstResponder();
    field->pressKey(EditingKey::selectAll);
    field->pressKey(EditingKey::copy);
    EXPECT_EQ(Pasteboard::general().string(), "server 10.0.0.1");
    // End moves the caret past the last character, so the paste appends the copied 15 characters.
    field->pressKey(EditingKey::end);
    field->pressKey(EditingKey::paste);
    EXPECT_EQ(field->text(), "server 10.0.0.1server 10.0.0.1");
}

// "ü🏎z" is 1 + 2 + 1 = 4 units, and {1, 2} covers exactly the car. In "🏎🏎", {2, 2} is the second
// car. {2, 10} is cut to {2, 1} and removes only the "c".
TEST(Utf16, OffsetsAndReplacement) {
    struct Case {
        const char* text;
        std::size_t units;
        TextRange range;
        const char* replacement;
        const char* expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", 0, {0, 0}, "a", "a"},
             {"abc", 3, {1, 1}, "XY", "aXYc"},
             {"ü🏎z", 4, {1, 2}, "", "üz"},
             {"🏎🏎", 4, {2, 2}, "-", "🏎-"},
             {"abc", 3, {2, 10}, "", "ab"},  // a range past the end is cut at the end
         }) {
        EXPECT_EQ(utf16::length(c.text), c.units) << c.text;
        EXPECT_EQ(utf16::replacing(c.text, c.range, c.replacement), c.expected) << c.text;
    }
}

TEST(StackView, DistributionsAndAlignment) {
    RunLoop::main().useVirtualClock();
    auto window = View::make<Window>(Device::phone());
    std::vector<std::shared_ptr<View>> boxes;
    for (int i = 0; i < 3; ++i) boxes.push_back(View::make<View>());
    auto stack = View::make<StackView>(boxes);
    stack->setSpacing(10);
    stack->setDistribution(StackViewDistribution::fillEqually);
    stack->setFrame({0, 0, 320, 40});
    window->addSubview(stack);
    window->layoutIfNeeded();
    // fillEqually: (320 − 2 × 10) / 3 = 100 wide, so the middle box starts at 100 + 10 = 110.
    EXPECT_EQ(boxes[1]->frame(), Rect(110, 0, 100, 40));

    // Centre alignment with fixed heights; a hidden box takes no room.
    stack->setAlignment(StackViewAlignment::center);
    LayoutConstraint::activate({boxes[0]->heightAnchor().constraintEqualToConstant(20),
                                boxes[2]->heightAnchor().constraintEqualToConstant(10)});
    boxes[1]->setHidden(true);
    window->layoutIfNeeded();
    window->layoutIfNeeded();
    // With box 1 hidden there is one gap: (320 − 10) / 2 = 155 wide. Centred in the 40-point
    // height, the 20-high box sits at y 10 and the 10-high box at y 15, with x at 155 + 10 = 165.
    EXPECT_EQ(boxes[0]->frame(), Rect(0, 10, 155, 20));
    EXPECT_EQ(boxes[2]->frame(), Rect(165, 15, 155, 10));
}

}  // namespace
