// Drawing checks by sampling pixels of rendered view trees.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RootView.h"
#include "platform/ui/VisualEffectView.h"

using namespace platform;

namespace {

void expectNear(const Color& got, const Color& want, double tolerance = 0.02) {
    EXPECT_NEAR(got.red, want.red, tolerance);
    EXPECT_NEAR(got.green, want.green, tolerance);
    EXPECT_NEAR(got.blue, want.blue, tolerance);
    EXPECT_NEAR(got.alpha, want.alpha, tolerance);
}

std::shared_ptr<View> box(Rect frame, Color color) {
    auto v = View::make<View>(frame);
    v->setBackgroundColor(color);
    return v;
}

}  // namespace

TEST(Drawing, BackgroundsCornersBordersClippingAndAlphaAtScale) {
    RunLoop::main().useVirtualClock();
    auto root = box({0, 0, 100, 100}, Color::white());
    auto card = box({10, 10, 60, 60}, Color::rgba(0, 0, 1));
    card->layer().setCornerRadius(20);
    card->setClipsToBounds(true);
    card->layer().setBorderWidth(2);
    card->layer().setBorderColor(Color::rgba(1, 0, 0));
    auto spill = box({40, 40, 60, 60}, Color::rgba(0, 1, 0));  // clipped by the card
    card->addSubview(spill);
    auto ghost = box({75, 75, 20, 20}, Color::black());
    ghost->setAlpha(0.5);
    root->addSubview(card);
    root->addSubview(ghost);
    Renderer renderer(3);
    const Bitmap& frame = renderer.render(*root);
    EXPECT_EQ(frame.pixelWidth(), 300);
    expectNear(frame.pixelAtPoint({12, 12}), Color::white());           // rounded-off corner
    expectNear(frame.pixelAtPoint({40, 30}), Color::rgba(0, 0, 1));     // card
    expectNear(frame.pixelAtPoint({40, 10.5}), Color::rgba(1, 0, 0));   // border on top
    expectNear(frame.pixelAtPoint({60, 60}), Color::rgba(0, 1, 0));     // subview inside
    expectNear(frame.pixelAtPoint({72, 60}), Color::white());           // subview clipped
    expectNear(frame.pixelAtPoint({85, 85}), Color::white(0.5), 0.03);  // half black over white
}

TEST(Drawing, GradientRunsLeftToRightAndCachedContentIsReused) {
    auto root = box({0, 0, 200, 50}, Color::clear());
    auto gradient = GradientLayer::make();
    gradient->setColors({Color::rgba(1, 0, 0), Color::rgba(0, 0, 1)});
    gradient->setStartPoint({0, 0.5});
    gradient->setEndPoint({1, 0.5});
    gradient->setFrame(root->bounds());
    root->layer().insertSublayer(gradient, 0);
    Renderer renderer(2);
    renderer.render(*root);
    const Bitmap& frame = renderer.render(*root);
    EXPECT_EQ(renderer.lastFrameStats().contentsDrawn, 0);  // second frame composites the cache
    Color left = frame.pixelAtPoint({2, 25}), right = frame.pixelAtPoint({198, 25}),
          mid = frame.pixelAtPoint({100, 25});
    EXPECT_GT(left.red, 0.95);
    EXPECT_GT(right.blue, 0.95);
    EXPECT_NEAR(mid.red, 0.5, 0.03);
    gradient->setColors({Color::rgba(0, 1, 0), Color::rgba(0, 1, 0)});
    renderer.render(*root);
    EXPECT_EQ(renderer.lastFrameStats().contentsDrawn, 1);
    expectNear(renderer.render(*root).pixelAtPoint({2, 25}), Color::rgba(0, 1, 0));
}

TEST(Drawing, WhatAnOpaqueScreenCoversIsLeftOutAndTheFrameStaysTheSame) {
    RunLoop::main().useVirtualClock();
    // A window's background, a screen with a blurred bar under the covering screen, which
    // draws an opaque gradient over the whole frame, with a card on it.
    auto root = box({0, 0, 200, 200}, Color::white());
    auto under = box({0, 0, 200, 200}, Color::rgba(1, 0, 0));
    auto blur = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    blur->setFrame({0, 150, 200, 50});
    under->addSubview(blur);
    auto screen = box({0, 0, 200, 200}, Color::clear());
    auto gradient = GradientLayer::make();
    gradient->setColors({Color::rgba(0, 0.5, 0), Color::rgba(0, 0, 0.5)});
    gradient->setFrame(screen->bounds());
    screen->layer().insertSublayer(gradient, 0);
    auto card = box({20, 20, 50, 50}, Color::rgba(1, 1, 0, 0.5));
    card->layer().setCornerRadius(10);
    screen->addSubview(card);
    root->addSubview(under);
    root->addSubview(screen);

    auto expectLikeSnapshot = [&](const Bitmap& frame) {
        const Bitmap plain = Renderer::snapshot(*root, 3);
        for (double y = 0.5; y < 200; y += 7)
            for (double x = 0.5; x < 200; x += 7) expectNear(frame.pixelAtPoint({x, y}), plain.pixelAtPoint({x, y}));
    };
    Renderer renderer(3);
    expectLikeSnapshot(renderer.render(*root));
    // The gradient is not known to be opaque yet; the red screen's plain colour is.
    EXPECT_EQ(renderer.lastFrameStats().viewsCovered, 1);
    expectLikeSnapshot(renderer.render(*root));
    // The window's background and the screen under (its own look and its bar) are left out.
    EXPECT_EQ(renderer.lastFrameStats().viewsCovered, 2);
    EXPECT_EQ(renderer.lastFrameStats().blurs, 0);

    // An opaque plain colour covers at once; a see-through one or one off the pixel grid does not.
    auto top = box({0, 0, 200, 200}, Color::rgba(0, 0, 1));
    root->addSubview(top);
    expectLikeSnapshot(renderer.render(*root));
    EXPECT_EQ(renderer.lastFrameStats().viewsCovered, 3);
    top->setBackgroundColor(Color::rgba(0, 0, 1, 0.5));
    expectLikeSnapshot(renderer.render(*root));
    top->setBackgroundColor(Color::rgba(0, 0, 1));
    top->setFrame({0, 0, 200, 199.9});
    expectLikeSnapshot(renderer.render(*root));
    EXPECT_EQ(renderer.lastFrameStats().viewsCovered, 2);
}

// A view tree taken out of its window (a tab not shown) lets its kept drawings go, and is
// drawn afresh, alike, when it comes back.
TEST(Drawing, KeptDrawingsGoWhenTheViewLeavesItsWindow) {
    auto window = View::make<RootView>(Device::phone());
    auto card = box({10, 10, 100, 100}, Color::rgba(0, 0, 1));
    card->layer().setCornerRadius(12);
    card->setClipsToBounds(true);
    card->addSubview(box({10, 10, 20, 20}, Color::rgba(0, 1, 0)));
    window->addSubview(card);
    Renderer renderer(2);
    renderer.render(*window);
    const Color before = renderer.render(*window).pixelAtPoint({25, 25});
    ASSERT_NE(card->renderState().cache, nullptr);
    ASSERT_NE(card->renderState().subtreeCache, nullptr);

    card->removeFromSuperview();
    EXPECT_EQ(card->renderState().cache, nullptr);
    EXPECT_EQ(card->renderState().subtreeCache, nullptr);
    EXPECT_EQ(card->subviews()[0]->renderState().cache, nullptr);

    window->addSubview(card);
    renderer.render(*window);
    EXPECT_GT(renderer.lastFrameStats().contentsDrawn, 0);
    expectNear(renderer.render(*window).pixelAtPoint({25, 25}), before);
}

TEST(Drawing, TextTemplateImagesMirroringAndBlur) {
    auto root = box({0, 0, 120, 120}, Color::white());
    auto label = View::make<Label>(Rect{0, 0, 120, 40});
    label->setText("WWWWWWWW");
    label->setTextColor(Color::black());
    label->setFont(Font::named("TitilliumWeb-Bold", 30));
    root->addSubview(label);
    // A template icon tinted red, mirrored: the left-pointing chevron then points right.
    auto icon = View::make<ImageView>(Rect{0, 40, 40, 40});
    icon->setImage(Image::named("back-btn")->withRenderingMode(ImageRenderingMode::alwaysTemplate));
    icon->setTintColor(Color::rgba(1, 0, 0));
    root->addSubview(icon);
    auto stripes = box({60, 60, 60, 60}, Color::black());
    stripes->addSubview(box({30, 0, 30, 60}, Color::white()));
    root->addSubview(stripes);
    auto blur = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    blur->setFrame({60, 60, 60, 60});
    root->addSubview(blur);

    Renderer renderer(2);
    const Bitmap& frame = renderer.render(*root);
    int dark = 0;
    for (int x = 0; x < 240; ++x)
        for (int y = 0; y < 80; ++y) dark += frame.pixel(x, y).red < 0.3;
    EXPECT_GT(dark, 500);  // glyphs were drawn
    // The chevron's apex sits left of centre on its middle row; mirrored, right of it.
    auto redAt = [](const Bitmap& b, double x, double y) {
        Color c = b.pixelAtPoint({x, y});
        return c.red > 0.6 && c.green < 0.4;
    };
    EXPECT_TRUE(redAt(frame, 16, 60));
    EXPECT_FALSE(redAt(frame, 24, 60));
    icon->setTransform(AffineTransform::scale(-1, 1));
    const Bitmap& mirrored = renderer.render(*root);
    EXPECT_FALSE(redAt(mirrored, 16, 60));
    EXPECT_TRUE(redAt(mirrored, 24, 60));
    // The blur mixes the black and white halves at their border and darkens them.
    Color edge = mirrored.pixelAtPoint({89, 90});
    EXPECT_GT(edge.red, 0.05);
    EXPECT_LT(edge.red, 0.6);
    EXPECT_LT(mirrored.pixelAtPoint({115, 90}).red, 0.8);
    EXPECT_EQ(renderer.lastFrameStats().blurs, 1);
}

TEST(Drawing, AnimatedFramesAreDrawnWhereTheyAreShown) {
    RunLoop::main().useVirtualClock();
    auto root = box({0, 0, 100, 100}, Color::white());
    auto mover = box({0, 0, 20, 20}, Color::rgba(0, 0, 1));
    root->addSubview(mover);
    View::animate(1, 0, AnimationOptions::curveLinear, [&] { mover->setFrame({60, 60, 40, 40}); });
    RunLoop::main().advance(seconds(0.5));
    Renderer renderer(1);
    const Bitmap& frame = renderer.render(*root);
    // Half way: origin (30, 30), size 30 x 30.
    expectNear(frame.pixelAtPoint({31, 31}), Color::rgba(0, 0, 1));
    expectNear(frame.pixelAtPoint({58, 58}), Color::rgba(0, 0, 1));
    expectNear(frame.pixelAtPoint({10, 10}), Color::white());
    expectNear(frame.pixelAtPoint({62, 62}), Color::white());
    RunLoop::main().advance(seconds(0.6));
    expectNear(renderer.render(*root).pixelAtPoint({95, 95}), Color::rgba(0, 0, 1));
}

TEST(Drawing, CrossDissolveFadesTheOldLookIntoTheNew) {
    RunLoop::main().useVirtualClock();
    auto root = box({0, 0, 40, 40}, Color::clear());
    auto card = box({0, 0, 40, 40}, Color::rgba(1, 0, 0));
    root->addSubview(card);
    // No renderer exists yet: the snapshot of the old look still comes from the render layer.
    View::transition(card, 1, AnimationOptions::transitionCrossDissolve,
                     [&] { card->setBackgroundColor(Color::rgba(0, 0, 1)); });
    Renderer renderer(2);
    Color start = renderer.render(*root).pixelAtPoint({20, 20});
    EXPECT_GT(start.red, 0.9);
    EXPECT_LT(start.blue, 0.1);
    RunLoop::main().advance(seconds(0.5));
    Color half = renderer.render(*root).pixelAtPoint({20, 20});
    EXPECT_GT(half.red, 0.2);
    EXPECT_GT(half.blue, 0.2);
    RunLoop::main().advance(seconds(0.6));
    expectNear(renderer.render(*root).pixelAtPoint({20, 20}), Color::rgba(0, 0, 1));
}

TEST(Drawing, VectorPictureFilledFarPastTheScreenIsStillDrawn) {
    // "background" (390 x 844) filling a tablet screen at 2x draws at more than 4096 pixels high.
    RunLoop::main().useVirtualClock();
    auto root = box({0, 0, 1024, 1366}, Color::white());
    auto picture = View::make<ImageView>(root->bounds());
    picture->setImage(Image::named("background"));
    picture->setContentMode(ContentMode::scaleAspectFill);
    root->addSubview(picture);
    Renderer renderer(2);
    const Bitmap& frame = renderer.render(*root);
    for (Point p : {Point{100, 100}, Point{900, 1200}}) {
        Color c = frame.pixelAtPoint(p);
        EXPECT_LT(c.red + c.green + c.blue, 1.5) << "white shows through at " << p.x << "," << p.y;
    }
}
