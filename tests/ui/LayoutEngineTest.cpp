// Layout results for constraint sets of the kind the screens use.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/RootView.h"

using namespace platform;

namespace {

// Makes a plain view that opts out of autoresizing-mask constraints, so only the constraints a
// test activates decide its frame.
std::shared_ptr<View> constrained() {
    auto v = View::make<View>();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

// Formats a frame as "x,y wxh" with %g, so whole numbers print without decimals (16,120 358x660)
// and fractions only as far as needed.
std::string str(const Rect& r) {
    char b[96];
    std::snprintf(b, sizeof b, "%g,%g %gx%g", r.x(), r.y(), r.width(), r.height());
    return b;
}

// Each test runs on the run loop's virtual clock with the phone as the current device. TearDown
// sets the phone back, so a test that switches to a right-to-left copy does not leave it current
// for the next test.
struct LayoutTest : ::testing::Test {
    void SetUp() override {
        RunLoop::main().useVirtualClock();
        Device::setCurrent(Device::phone());
    }
    void TearDown() override { Device::setCurrent(Device::phone()); }
    // A fresh root per test, sized by the phone device. The numbers below assume 390 by 844 points
    // with a 34-point bottom safe-area inset.
    std::shared_ptr<RootView> root = View::make<RootView>(Device::phone());
};

}  // namespace

TEST_F(LayoutTest, PinsEdgesWithConstantsToTheSuperviewAndTheSafeArea) {
    auto bar = constrained();
    auto card = constrained();
    root->addSubview(bar);
    root->addSubview(card);
    LayoutConstraint::activate({
        bar->topAnchor().constraintEqualTo(root->topAnchor()),
        bar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bar->heightAnchor().constraintEqualToConstant(100),
        card->topAnchor().constraintEqualTo(bar->bottomAnchor(), 20),
        card->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
        card->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16),
        card->bottomAnchor().constraintEqualTo(root->safeAreaLayoutGuide().bottomAnchor(), -30),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(str(bar->frame()), "0,0 390x100");
    // The bar's bottom is at 100, so the card's top is 100 + 20 = 120. Its width is 390 - 16 - 16
    // = 358. Its bottom is 780, so its height is 780 - 120 = 660.
    EXPECT_EQ(str(card->frame()), "16,120 358x660");  // 844 - 34 - 30 = 780
}

TEST_F(LayoutTest, InequalitiesAndPrioritiesDecide) {
    auto box = constrained();
    root->addSubview(box);
    auto wish = box->widthAnchor().constraintEqualToConstant(300);
    wish->setPriority(LayoutPriority::defaultHigh);
    auto low = box->heightAnchor().constraintEqualToConstant(10);
    low->setPriority(LayoutPriority::defaultLow);
    LayoutConstraint::activate({
        box->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        box->centerYAnchor().constraintEqualTo(root->centerYAnchor()),
        box->widthAnchor().constraintLessThanOrEqualToConstant(200),
        wish,
        box->heightAnchor().constraintGreaterThanOrEqualToConstant(80),
        low,
    });
    root->layoutIfNeeded();
    // The required cap of 200 beats the high-priority wish for 300, and the required minimum of 80
    // beats the low wish for 10. Centring gives x = (390 - 200) / 2 = 95 and y = (844 - 80) / 2 =
    // 382.
    EXPECT_EQ(str(box->frame()), "95,382 200x80");
    // Lifting the cap lets the wish through; only what changed goes to the solver.
    for (const auto& c : std::vector<LayoutConstraintPtr>(box->constraints()))
        if (c->firstAttribute() == LayoutAttribute::width && c->relation() == LayoutRelation::lessThanOrEqual)
            c->setActive(false);
    root->layoutIfNeeded();
    // With the cap gone, the high-priority 300 is the strongest width constraint left, and the
    // required 80 still holds the height.
    EXPECT_EQ(box->frame().width(), 300);
}

TEST_F(LayoutTest, IntrinsicSizesWithHuggingAndCompressionResistance) {
    auto title = View::make<Label>();
    auto value = View::make<Label>();
    for (auto& l : {title, value}) {
        l->setTranslatesAutoresizingMaskIntoConstraints(false);
        l->setFont(Font::systemFont(16));
        root->addSubview(l);
    }
    title->setText("Region");
    value->setText("Europe");
    // value hugs harder, so title takes the slack of the 300-point row.
    value->setContentHuggingPriority(LayoutPriority::defaultHigh, LayoutConstraintAxis::horizontal);
    LayoutConstraint::activate({
        title->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 10),
        value->leadingAnchor().constraintEqualTo(title->trailingAnchor(), 8),
        value->trailingAnchor().constraintEqualTo(root->leadingAnchor(), 310),
        title->topAnchor().constraintEqualTo(root->topAnchor(), 50),
        value->topAnchor().constraintEqualTo(root->topAnchor(), 50),
    });
    // Leading at 10 and the value's trailing edge at 310 leave a 300-point row. The value keeps
    // its intrinsic width, and the title gets the rest minus the 8-point gap.
    root->layoutIfNeeded();
    Size natural = value->intrinsicContentSize();
    // Guards against a label that measured nothing, which would make the width equalities below
    // hold trivially.
    EXPECT_GT(natural.width, 20);
    EXPECT_EQ(value->frame().width(), natural.width);
    EXPECT_EQ(title->frame().width(), 300 - 8 - natural.width);
    // The title has only a top constraint vertically, so its height must come from its intrinsic
    // size.
    EXPECT_EQ(title->frame().height(), title->intrinsicContentSize().height);
}

TEST_F(LayoutTest, WrappingLabelTakesTheHeightOfItsWidth) {
    auto label = View::make<Label>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The line limit of 3 caps the height even though the text could wrap further at this width.
    label->setNumberOfLines(3);
    label->setFont(Font::systemFont(18));
    label->setText("A long catalog title that needs more than one line at this width, and then some more words");
    root->addSubview(label);
    LayoutConstraint::activate({
        label->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 12),
        label->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -12),
        label->topAnchor().constraintEqualTo(root->topAnchor(), 100),
    });
    root->layoutIfNeeded();
    double line = TextLayout::measure("A", label->effectiveStyle()).height;
    // Width is 390 - 12 - 12 = 366. The height should be about three single-line heights, measured
    // from "A", within 30% of one line.
    EXPECT_EQ(label->frame().width(), 366);
    EXPECT_NEAR(label->frame().height(), 3 * line, line * 0.3);
}

TEST_F(LayoutTest, RightToLeftFlipsLeadingAndTrailing) {
    Device rtl = Device::phone();
    rtl.layoutDirection = LayoutDirection::rightToLeft;
    Device::setCurrent(rtl);
    auto icon = constrained();
    auto forced = constrained();
    root->addSubview(icon);
    root->addSubview(forced);
    LayoutConstraint::activate({
        icon->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 6),
        icon->topAnchor().constraintEqualTo(root->topAnchor()),
        icon->widthAnchor().constraintEqualToConstant(44),
        icon->heightAnchor().constraintEqualToConstant(44),
        forced->leadingAnchor().constraintEqualTo(icon->trailingAnchor(), 10),
        forced->topAnchor().constraintEqualTo(root->topAnchor()),
        forced->widthAnchor().constraintEqualToConstant(20),
        forced->heightAnchor().constraintEqualToConstant(20),
    });
    root->layoutIfNeeded();
    // Right to left, leading means the right edge: the icon's right is 390 - 6 = 384, so x = 384 -
    // 44 = 340. Forced's leading edge is 10 inside the icon's trailing (left) edge at 340, so its
    // right edge is 330 and x = 330 - 20 = 310.
    EXPECT_EQ(str(icon->frame()), "340,0 44x44");
    EXPECT_EQ(str(forced->frame()), "310,0 20x20");
}

TEST_F(LayoutTest, AnUnsatisfiableRequiredConstraintIsLoggedAndBroken) {
    LogCapture capture;
    auto box = constrained();
    root->addSubview(box);
    auto conflicting = box->widthAnchor().constraintEqualToConstant(50);
    conflicting->setIdentifier("too-narrow");
    LayoutConstraint::activate({
        box->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 10),
        box->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -10),
        box->topAnchor().constraintEqualTo(root->topAnchor()),
        box->heightAnchor().constraintEqualToConstant(10),
        conflicting,
    });
    root->layoutIfNeeded();
    // The required width of 50 cannot hold alongside leading and trailing insets of 10. The pinned
    // edges win, giving 390 - 10 - 10 = 370, so the width constraint is the one broken.
    EXPECT_EQ(str(box->frame()), "10,0 370x10");
    EXPECT_EQ(capture.countStartingWith("layout: unable to satisfy constraint"), 1u);
    EXPECT_TRUE(capture.contains("too-narrow"));
    // Logged once, not on every pass.
    root->setNeedsLayout();
    root->layoutIfNeeded();
    // The second pass changes nothing, so the same broken constraint must not be reported again.
    EXPECT_EQ(capture.countStartingWith("layout: unable to satisfy constraint"), 1u);
}

TEST_F(LayoutTest, OwnConstraintsCanBeRemovedAndAutoresizingFollowsTheSuperview) {
    auto panel = View::make<View>(Rect{0, 0, 200, 100});
    auto fill = View::make<View>(Rect{10, 10, 180, 80});
    fill->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    panel->addSubview(fill);
    auto button = constrained();
    root->addSubview(panel);
    root->addSubview(button);
    LayoutConstraint::activate({
        button->heightAnchor().constraintEqualToConstant(56),
        button->widthAnchor().constraintEqualToConstant(120),
        button->topAnchor().constraintEqualTo(root->topAnchor(), 300),
        button->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
    });
    root->layoutIfNeeded();
    EXPECT_EQ(button->frame().height(), 56);
    // A screen removes its own height constraints and sets another.
    std::vector<LayoutConstraintPtr> heights;
    for (const auto& c : button->constraints())
        if (c->firstAttribute() == LayoutAttribute::height) heights.push_back(c);
    ASSERT_EQ(heights.size(), 1u);
    // Only the height constraint collected above is removed. The top, leading and width
    // constraints stay active alongside the new 96.
    button->removeConstraints(heights);
    button->heightAnchor().constraintEqualToConstant(96)->setActive(true);
    panel->setFrame({0, 0, 300, 200});
    root->layoutIfNeeded();
    EXPECT_EQ(button->frame().height(), 96);
    // The panel grows by 100 each way, and the flexible fill grows by the same amounts: 180 → 280
    // and 80 → 180, with its 10-point origin kept.
    EXPECT_EQ(str(fill->frame()), "10,10 280x180");
}

TEST_F(LayoutTest, PassesRunUpdateConstraintsThenLayoutSubviewsThenDidLayout) {
    // updateConstraints and layoutSubviews record and then call the base. didLayoutSubviews only
    // records, so the order of the three calls is visible in the log.
    struct Recorder : View {
        std::vector<std::string>* log = nullptr;
        void updateConstraints() override {
            log->push_back("update");
            View::updateConstraints();
        }
        void layoutSubviews() override {
            log->push_back("layout");
            View::layoutSubviews();
        }
        void didLayoutSubviews() override { log->push_back("did"); }
    };
    std::vector<std::string> events;
    auto v = View::make<Recorder>();
    v->log = &events;
    root->addSubview(v);
    v->setNeedsLayout();
    // Two requests before the run loop turns must collapse into a single deferred pass, so each
    // step appears exactly once.
    v->setNeedsLayout();
    RunLoop::main().runFor(seconds(0.01));  // the deferred pass, once
    EXPECT_EQ(events, (std::vector<std::string>{"update", "layout", "did"}));
    events.clear();
    v->layoutIfNeeded();
    // The deferred pass already cleared the need for layout, so an explicit layoutIfNeeded has
    // nothing to run.
    EXPECT_TRUE(events.empty());
}

TEST_F(LayoutTest, FittingSizeOfADetachedCellFollowsItsContent) {
    auto cell = View::make<View>(Rect{0, 0, 50, 50});
    auto title = View::make<Label>();
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setFont(Font::named("TitilliumWeb-Regular", 16));
    title->setNumberOfLines(0);
    title->setText("A title long enough to wrap onto a second line in two hundred points");
    cell->addSubview(title);
    LayoutConstraint::activate({
        title->leadingAnchor().constraintEqualTo(cell->leadingAnchor(), 12),
        title->trailingAnchor().constraintEqualTo(cell->trailingAnchor(), -12),
        title->topAnchor().constraintEqualTo(cell->topAnchor(), 12),
        title->bottomAnchor().constraintEqualTo(cell->bottomAnchor(), -12),
    });
    // Width 200 is held at required priority while height is free at fitting-size level, so the
    // height follows the wrapped title. The title wraps at 200 - 12 - 12 = 176, and the 12-point
    // top and bottom insets add 24.
    Size fitting = cell->systemLayoutSizeFitting({200, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel);
    double wrapped = TextLayout::measure(title->text(), title->effectiveStyle(), 176).height;
    EXPECT_EQ(fitting.width, 200);
    EXPECT_NEAR(fitting.height, wrapped + 24, 0.5);
    // The cell itself is left as it was, and still lays out in its own frame.
    EXPECT_EQ(cell->frame(), (Rect{0, 0, 50, 50}));
    root->addSubview(cell);
    root->layoutIfNeeded();
    // Once attached, the cell lays out in its own 50-point frame, so the title is 50 - 12 - 12 =
    // 26 wide.
    EXPECT_EQ(title->frame().width(), 26);
}

TEST_F(LayoutTest, ConstraintsActivatedInAConstructorOrBeforeTheirViewsShareATreeAreInstalledLater) {
    struct SelfLaidOut : View {
        std::shared_ptr<View> child = constrained();
        LayoutConstraintPtr width;
        explicit SelfLaidOut(const Rect& frame) : View(frame) {
            addSubview(child);
            width = child->widthAnchor().constraintEqualTo(widthAnchor(), 0.5);
            LayoutConstraint::activate({width, child->heightAnchor().constraintEqualToConstant(20),
                                        child->leadingAnchor().constraintEqualTo(leadingAnchor()),
                                        child->topAnchor().constraintEqualTo(topAnchor())});
        }
    };
    // Later counts are compared to this value, so constraints already waiting from elsewhere in
    // the process do not skew them.
    std::size_t pendingBefore = LayoutConstraint::pendingCount();
    auto view = View::make<SelfLaidOut>(Rect{0, 0, 100, 50});
    EXPECT_EQ(view->width->installedOn(), view.get()) << "installed once the view is owned";

    // Two views in no common tree yet: the constraint waits, then goes in when they meet.
    auto holder = constrained();
    auto early = holder->leadingAnchor().constraintEqualTo(view->child->trailingAnchor(), 4);
    auto dropped = holder->topAnchor().constraintEqualTo(view->child->bottomAnchor(), 99);
    // holder shares no tree with view yet, so early and dropped cannot be installed when
    // activated.
    LayoutConstraint::activate({early, dropped, holder->topAnchor().constraintEqualTo(view->topAnchor()),
                                holder->widthAnchor().constraintEqualToConstant(10),
                                holder->heightAnchor().constraintEqualToConstant(10)});
    EXPECT_TRUE(early->isActive());
    EXPECT_EQ(early->installedOn(), nullptr);
    // Deactivated while waiting, dropped must not be installed when the views meet. Its 99-point
    // offset would otherwise contradict holder's top constraint.
    dropped->setActive(false);
    view->addSubview(holder);
    root->addSubview(view);
    root->layoutIfNeeded();
    EXPECT_EQ(early->installedOn(), view.get());
    EXPECT_FALSE(dropped->isActive());
    // The child is half of view's 100-point width, 50, with height 20 at the origin. holder's
    // leading is the child's trailing edge plus 4, that is 54, and its top equals view's top, 0.
    EXPECT_EQ(str(view->child->frame()), "0,0 50x20");
    EXPECT_EQ(str(holder->frame()), "54,0 10x10");

    // A waiting constraint whose view goes away goes with it.
    {
        auto lone = constrained();
        LayoutConstraint::activate({lone->leadingAnchor().constraintEqualTo(holder->leadingAnchor())});
        EXPECT_EQ(LayoutConstraint::pendingCount(), pendingBefore + 1);
    }
    // The check is made after a later addSubview, once lone has been destroyed with its waiting
    // constraint.
    root->addSubview(constrained());
    EXPECT_EQ(LayoutConstraint::pendingCount(), pendingBefore);
}

TEST_F(LayoutTest, AFittingPassThatThrowsLeavesTheViewAttachedAsItWas) {
    struct Throwing : View {
        using View::View;
        bool fail = false;
        void updateConstraints() override {
            if (fail) throw std::runtime_error("no constraints today");
            View::updateConstraints();
        }
    };
    auto view = View::make<Throwing>(Rect{10, 10, 50, 50});
    root->addSubview(view);
    root->layoutIfNeeded();
    view->fail = true;
    view->setNeedsUpdateConstraints();
    // The exception from updateConstraints propagates out of the fitting call. The checks after it
    // show what the pass restores on the way out.
    EXPECT_THROW(view->systemLayoutSizeFitting({0, 0}), std::runtime_error);
    EXPECT_EQ(view->superview(), root.get());
    EXPECT_TRUE(view->translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(view->constraints().empty()) << "the pass's own size constraints are gone";
    view->fail = false;
    // Setting the frame directly works again because the autoresizing-mask flag is back to true.
    view->setFrame({20, 30, 40, 40});
    root->layoutIfNeeded();
    EXPECT_EQ(str(view->frame()), "20,30 40x40") << "the tree's engine lays it out again";
}

TEST(ViewThreads, MutatorsOffTheMainThreadStopAndNameTheCall) {
    if (!View::checksThread) GTEST_SKIP() << "thread checks are built into debug and sanitizer builds";
    // The threadsafe style re-executes the test binary for each death test, which suits a child
    // that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto label = View::make<Label>();
    // Runs the work on a new thread and joins it, so each mutator runs off the main thread inside
    // EXPECT_DEATH.
    auto offMain = [](const std::function<void()>& work) { std::thread(work).join(); };
    EXPECT_DEATH(offMain([&] { label->setAlpha(0.5); }), "off the main thread: .*View::setAlpha");
    EXPECT_DEATH(offMain([&] { label->setText("late"); }), "off the main thread: .*Label::setText");
    // The message names insertSubview, so the thread check for addSubview is reported from
    // insertSubview.
    EXPECT_DEATH(offMain([&] { label->addSubview(View::make<View>()); }), "off the main thread: .*View::insertSubview");
}
