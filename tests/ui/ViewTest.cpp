/*
 * Checks core View behaviour: views made only through View::make, subview order and window links,
 * hit testing under hiding, interaction and transforms, animations driven by the run loop's
 * virtual clock, the activity indicator, image placement per content mode, and label font lookup.
 * The fixture gives each test a fresh root on a virtual clock, so time moves only when a test
 * calls advance.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RootView.h"

using namespace platform;

namespace {
struct ViewTest : ::testing::Test {
    void SetUp() override { RunLoop::main().useVirtualClock(); }
    std::shared_ptr<RootView> root = View::make<RootView>(Device::phone());
};

std::shared_ptr<View> tagged(int tag, Rect frame = {}) {
    auto v = View::make<View>(frame);
    v->setTag(tag);
    return v;
}

// Lists the tags of v's subviews in their current order, back to front.
std::vector<int> tags(const View& v) {
    std::vector<int> out;
    for (const auto& s : v.subviews()) out.push_back(s->tag());
    return out;
}
// Views exist only as made by View::make: no other way to construct one compiles.
static_assert(!std::is_constructible_v<View>);
// Neither a direct constructor call with these arguments nor a default-constructed View compiles;
// only View::make builds them.
static_assert(!std::is_constructible_v<ImageView, ImagePtr>);
static_assert(!std::is_constructible_v<RootView, Device>);
}  // namespace

TEST_F(ViewTest, MakeGivesTheRequestedTypeWithItsConstructorArguments) {
    auto spinner = View::make<ActivityIndicatorView>(ActivityIndicatorView::Style::large);
    EXPECT_EQ(spinner->style(), ActivityIndicatorView::Style::large);
    EXPECT_TRUE(spinner->viewType() == typeid(ActivityIndicatorView));
    auto framed = View::make<View>(Rect{1, 2, 30, 40});
    EXPECT_EQ(framed->frame(), (Rect{1, 2, 30, 40}));
    EXPECT_TRUE(framed->viewType() == typeid(View));
}

TEST_F(ViewTest, SubviewOrderFollowsAddInsertBringToFrontAndRemove) {
    auto a = tagged(1), b = tagged(2), c = tagged(3), bg = tagged(9);
    root->addSubview(a);
    root->addSubview(b);
    root->addSubview(c);
    // Index 0 puts bg behind all the others.
    root->insertSubview(bg, 0);
    EXPECT_EQ(tags(*root), (std::vector<int>{9, 1, 2, 3}));
    root->bringSubviewToFront(a.get());
    EXPECT_EQ(tags(*root), (std::vector<int>{9, 2, 3, 1}));
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(b->window(), nullptr);
    EXPECT_EQ(tags(*root), (std::vector<int>{9, 3, 1}));
    // Adding a view elsewhere moves it.
    c->addSubview(a);
    EXPECT_EQ(tags(*root), (std::vector<int>{9, 3}));
    EXPECT_EQ(a->window(), root.get());
    EXPECT_EQ(root->viewWithTag(1), a.get());
}

TEST_F(ViewTest, HitTestingHonoursOrderHiddenInteractionAndTransforms) {
    auto back = tagged(1, {0, 0, 200, 200});
    auto front = tagged(2, {50, 50, 100, 100});
    auto mirrored = tagged(3, {0, 300, 100, 50});
    root->addSubview(back);
    root->addSubview(front);
    root->addSubview(mirrored);
    // The mirror flips about the view's centre, so the frame stays put.
    mirrored->setTransform(AffineTransform::scale(-1, 1));
    EXPECT_EQ(root->hitTest({60, 60})->tag(), 2);
    EXPECT_EQ(root->hitTest({10, 10})->tag(), 1);
    front->setHidden(true);
    EXPECT_EQ(root->hitTest({60, 60})->tag(), 1);
    front->setHidden(false);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({60, 60})->tag(), 1);
    // Mirroring about the centre keeps the frame and flips the inside.
    EXPECT_EQ(mirrored->frame(), (Rect{0, 300, 100, 50}));
    // The root point (10, 310) is (10, 10) in the unmirrored view, and mirroring across the
    // 100-point width gives x = 100 - 10 = 90.
    EXPECT_EQ(mirrored->convertPointFrom({10, 310}, nullptr).x, 90);
    EXPECT_EQ(root->hitTest({10, 310})->tag(), 3);
}

TEST_F(ViewTest, AnimationsInterpolateOnTheRunLoopClockAndComplete) {
    auto v = tagged(1, {0, 0, 100, 100});
    root->addSubview(v);
    std::vector<bool> completions;
    // Linear over 0.5 seconds: at 0.25 seconds alpha is halfway at 0.5 and x is halfway at 50.
    // Another 0.3 seconds passes the end, so completion runs once with finished true.
    View::animate(
        0.5, 0, AnimationOptions::curveLinear,
        [&] {
            v->setAlpha(0);
            v->setFrame({100, 0, 100, 100});
        },
        [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(v->alpha(), 0);  // the model changes at once
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);
    RunLoop::main().advance(seconds(0.25));
    EXPECT_NEAR(v->presentationAlpha(), 0.5, 1e-6);
    EXPECT_NEAR(v->presentationFrame().x(), 50, 1e-6);
    EXPECT_TRUE(completions.empty());
    RunLoop::main().advance(seconds(0.3));
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 0);
    EXPECT_FALSE(v->hasAnimations());

    // Inside performWithoutAnimation, the nested animate applies its change at once, so the
    // presentation matches the model immediately.
    View::performWithoutAnimation([&] { View::animate(1, [&] { v->setAlpha(1); }); });
    EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);
}

TEST_F(ViewTest, ActivityIndicatorShowsOnlyWhileAnimating) {
    auto spinner = View::make<ActivityIndicatorView>(ActivityIndicatorView::Style::large);
    root->addSubview(spinner);
    EXPECT_TRUE(spinner->isHidden());
    // The large style reports a 37-by-37 intrinsic size whether or not it is animating.
    EXPECT_EQ(spinner->intrinsicContentSize(), (Size{37, 37}));
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    int phase = spinner->phase();
    RunLoop::main().advance(seconds(0.3));
    EXPECT_NE(spinner->phase(), phase);
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
}

TEST(ImageView, ContentModesPlaceTheImage) {
    Rect bounds{0, 0, 200, 100};
    Size square{50, 50};
    EXPECT_EQ(ImageView::imageRect(square, bounds, ContentMode::scaleToFill), bounds);
    // Fit scales the 50-point square by min(200/50, 100/50) = 2 to 100 by 100, centred at x = 50.
    // Fill scales by 4 to 200 by 200, centred at y = -50. Center keeps 50 by 50 at ((200-50)/2,
    // (100-50)/2) = (75, 25).
    EXPECT_EQ(ImageView::imageRect(square, bounds, ContentMode::scaleAspectFit), (Rect{50, 0, 100, 100}));
    EXPECT_EQ(ImageView::imageRect(square, bounds, ContentMode::scaleAspectFill), (Rect{0, -50, 200, 200}));
    EXPECT_EQ(ImageView::imageRect(square, bounds, ContentMode::center), (Rect{75, 25, 50, 50}));
}

TEST_F(ViewTest, ConstraintChangesLaidOutInsideAnAnimationMoveSmoothly) {
    auto panel = View::make<View>();
    panel->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(panel);
    auto top = panel->topAnchor().constraintEqualTo(root->topAnchor(), 100);
    LayoutConstraint::activate({top, panel->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
                                panel->widthAnchor().constraintEqualToConstant(100),
                                panel->heightAnchor().constraintEqualToConstant(50)});
    root->layoutIfNeeded();
    // The layout pass runs inside the animation block, so the frame change from the new constant
    // is animated: 100 to 300 over 1 second, linear, gives 200 halfway.
    View::animate(1, 0, AnimationOptions::curveLinear, [&] {
        top->setConstant(300);
        root->layoutIfNeeded();
    });
    EXPECT_EQ(panel->frame().y(), 300);
    RunLoop::main().advance(seconds(0.5));
    EXPECT_NEAR(panel->presentationFrame().y(), 200, 1e-6);
}

TEST(Label, AnUnresolvedFontLeavesTheDefaultFont) {
    auto label = View::make<Label>();
    // The two font names differ only in the case of one letter. The unresolved one leaves the
    // default font in place.
    label->setFont(Font::named("TitilliumWeb-Semibold", 44));
    EXPECT_EQ(label->font(), Font::defaultFont());
    label->setFont(Font::named("TitilliumWeb-SemiBold", 44));
    EXPECT_EQ(label->font().fontName(), "TitilliumWeb-SemiBold");
}
