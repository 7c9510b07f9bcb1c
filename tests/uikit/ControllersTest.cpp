// View controllers: life-cycle order, modal presentation and dismissal in both styles, tab
// selection, windows and the application object.
#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutHelpers.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/NavigationController.h"
#include "platform/ui/kit/StackView.h"
#include "platform/ui/kit/TabBarController.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace {

// Each life-cycle callback is recorded as "name.callback" in a log it shares with the other
// screens of a test, so a test can compare the order of calls across controllers as one sequence.
class Screen : public ViewController {
public:
    explicit Screen(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    void viewDidLayoutSubviews() override {
        // Layout can run any number of times, so only the first pass is recorded; this keeps the
        // expected sequences independent of how many layout passes the window makes.
        if (!laidOut_) note("viewDidLayoutSubviews");
        laidOut_ = true;
    }

private:
    void note(const std::string& what) { log_->push_back(name_ + "." + what); }
    std::string name_;
    // Not owned: it points at the fixture's log, which must outlive every call to note, including
    // calls made while TearDown terminates the application.
    std::vector<std::string>* log_;
    bool laidOut_ = false;
};

struct ControllerFixture : ::testing::Test {
    // On the virtual clock an animated transition finishes only when a test advances the run loop,
    // so a test can check the state both during and after the animation.
    void SetUp() override { RunLoop::main().useVirtualClock(); }
    // Terminating the shared application drops its windows and key window, so nothing presented in
    // one test is still on screen in the next.
    void TearDown() override { Application::shared().terminate(); }
    std::vector<std::string> log;
};

// The view is loaded lazily. Setting the root loads it, but the appear calls wait for
// makeKeyAndVisible. Replacing the root finishes the old screen's disappearance before the new one
// even loads.
TEST_F(ControllerFixture, ViewLoadsOnFirstUseAndAppearsInOrder) {
    auto screen = std::make_shared<Screen>("a", &log);
    EXPECT_FALSE(screen->isViewLoaded());
    auto window = View::make<Window>(Device::phone());
    window->setRootViewController(screen);
    EXPECT_EQ(log, (std::vector<std::string>{"a.viewDidLoad"}));
    window->makeKeyAndVisible();
    EXPECT_EQ(log, (std::vector<std::string>{"a.viewDidLoad", "a.viewWillAppear", "a.viewDidLayoutSubviews",
                                             "a.viewDidAppear"}));
    EXPECT_EQ(Application::shared().keyWindow(), window.get());
    // The root controller's view is sized to fill the whole window.
    EXPECT_EQ(screen->view()->frame(), window->bounds());

    // Replacing the root takes the old screen away.
    log.clear();
    window->setRootViewController(std::make_shared<Screen>("b", &log));
    EXPECT_EQ(log, (std::vector<std::string>{"a.viewWillDisappear", "a.viewDidDisappear", "b.viewDidLoad",
                                             "b.viewWillAppear", "b.viewDidLayoutSubviews", "b.viewDidAppear"}));
    // The earlier root keeps its loaded view, but that view is no longer in the hierarchy.
    EXPECT_EQ(screen->view()->superview(), nullptr);
}

TEST_F(ControllerFixture, FullScreenPresentationHidesThePresenterUntilDismissed) {
    auto window = View::make<Window>(Device::phone());
    auto base = std::make_shared<Screen>("base", &log);
    window->setRootViewController(base);
    window->makeKeyAndVisible();
    log.clear();

    auto modal = std::make_shared<Screen>("modal", &log);
    modal->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    bool presented = false;
    // Animated, so the completion and the end of the transition wait on the virtual clock; the
    // presented/presenting links are set at once.
    base->present(modal, true, [&] { presented = true; });
    EXPECT_FALSE(presented);
    EXPECT_EQ(base->presentedViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), base.get());
    // Half a second of virtual time lets the presentation animation run to its end.
    RunLoop::main().advance(seconds(0.5));
    EXPECT_TRUE(presented);
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    // A full-screen presentation takes the presenter's view out of the window while it is covered.
    EXPECT_EQ(base->view()->superview(), nullptr);
    // The calls of the two controllers interleave: the modal screen loads and starts to appear
    // before the base starts to disappear, and its did-appear comes last.
    EXPECT_EQ(
        log, (std::vector<std::string>{"modal.viewDidLoad", "modal.viewWillAppear", "base.viewWillDisappear",
                                       "modal.viewDidLayoutSubviews", "base.viewDidDisappear", "modal.viewDidAppear"}));
    // A second presentation from the same presenter is refused.
    base->present(std::make_shared<Screen>("other", &log), false);
    EXPECT_EQ(base->presentedViewController(), modal.get());

    log.clear();
    bool dismissed = false;
    // Dismissal is asked of the presented controller itself, and it clears the presenter's link
    // once the animation ends.
    modal->dismiss(true, [&] { dismissed = true; });
    RunLoop::main().advance(seconds(0.5));
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(base->view()->superview(), window.get());
    // The base is not loaded again on its return; it only gets the appear pair, interleaved with
    // the modal screen's disappear pair.
    EXPECT_EQ(log, (std::vector<std::string>{"modal.viewWillDisappear", "base.viewWillAppear", "modal.viewDidDisappear",
                                             "base.viewDidAppear"}));
}

// Over-full-screen keeps the presenter's view in the window, so the base gets no callbacks. Both
// calls are unanimated, so no clock advance is needed between them.
TEST_F(ControllerFixture, OverFullScreenLeavesThePresenterOnScreen) {
    auto window = View::make<Window>(Device::tablet());
    auto base = std::make_shared<Screen>("base", &log);
    window->setRootViewController(base);
    window->makeKeyAndVisible();
    log.clear();
    auto sheet = std::make_shared<Screen>("sheet", &log);
    sheet->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    base->present(sheet, false);
    sheet->dismiss(false);
    EXPECT_EQ(log,
              (std::vector<std::string>{"sheet.viewDidLoad", "sheet.viewWillAppear", "sheet.viewDidLayoutSubviews",
                                        "sheet.viewDidAppear", "sheet.viewWillDisappear", "sheet.viewDidDisappear"}));
    EXPECT_EQ(base->view()->superview(), window.get());
}

TEST_F(ControllerFixture, TabSelectionSwapsScreensAndTheirAppearance) {
    auto window = View::make<Window>(Device::phone());
    auto tabs = std::make_shared<TabBarController>();
    auto a = std::make_shared<Screen>("a", &log), b = std::make_shared<Screen>("b", &log);
    // Only the first tab's screen is loaded when the window appears; b loads the first time it is
    // selected.
    tabs->setViewControllers({a, b});
    tabs->tabBar()->setHidden(true);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_FALSE(b->isViewLoaded());
    EXPECT_EQ(a->tabBarController(), tabs.get());
    log.clear();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(tabs->selectedViewController(), b.get());
    // Selecting b loads it first; then the two screens swap, each with its full will/did pair.
    EXPECT_EQ(log, (std::vector<std::string>{"b.viewDidLoad", "a.viewWillDisappear", "b.viewWillAppear",
                                             "b.viewDidLayoutSubviews", "a.viewDidDisappear", "b.viewDidAppear"}));
    EXPECT_EQ(a->view()->superview(), nullptr);
    // With two controllers the valid indices are 0 and 1, so index 7 is ignored and the selection
    // stays at 1.
    tabs->setSelectedIndex(7);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

// Launch runs the delegate's didFinishLaunching, asks it for a configuration for the scene's
// session, and the configuration's factory makes the scene delegate. That delegate's
// sceneWillConnectTo builds the window and makes it key.
TEST_F(ControllerFixture, ApplicationLaunchConnectsASceneWithItsWindow) {
    struct SceneDelegate : WindowSceneDelegate {
        std::shared_ptr<Window> window;
        void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
            window = View::make<Window>(scene.shared_from_this());
            window->setRootViewController(std::make_shared<NavigationController>(std::make_shared<ViewController>()));
            window->makeKeyAndVisible();
        }
    };
    struct AppDelegate : ApplicationDelegate {
        bool launched = false;
        std::string role;
        // The assignment sets the flag and yields true, which is returned as the launch result.
        bool didFinishLaunching(Application&) override { return launched = true; }
        SceneConfiguration configurationForConnecting(Application&, const SceneSession& session) override {
            role = session.role;
            // The third value is the factory the application calls to make the scene delegate for
            // this session.
            return {"Default Configuration", session.role, [] { return std::make_shared<SceneDelegate>(); }};
        }
    };
    auto delegate = std::make_shared<AppDelegate>();
    Application::shared().launch(delegate, Device::tablet());
    EXPECT_TRUE(delegate->launched);
    EXPECT_EQ(delegate->role, "windowApplication");
    ASSERT_EQ(Application::shared().windows().size(), 1u);
    Window* w = Application::shared().keyWindow();
    ASSERT_NE(w, nullptr);
    // The device passed to launch reaches the window through the scene it was built from.
    EXPECT_TRUE(w->device().isPad());
    EXPECT_NE(dynamic_cast<NavigationController*>(w->rootViewController()), nullptr);
    Application::shared().setIconBadgeNumber(3);
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 3);
    // Terminating clears both the key window and the list of windows.
    Application::shared().terminate();
    EXPECT_EQ(Application::shared().keyWindow(), nullptr);
    EXPECT_TRUE(Application::shared().windows().empty());
}

// Screens of the kind the gallery shows: a column of stacks (equal and proportional rows) and
// a grid of cells that lay themselves out, under a tab bar, with a modal screen over them.
// Taking their views out of the window and tearing the windows down once made the layout
// solver report an unbounded objective (the removal of constraints made redundant by others).
class StacksScreen : public ViewController {
public:
    // Builds a vertical column of a heading, three equal boxes and two proportional labels. It is
    // pinned 16 points in from the top and sides of the safe area, with no bottom edge, so its
    // height comes from its rows.
    void viewDidLoad() override {
        std::vector<std::shared_ptr<View>> boxes{View::make<View>(), View::make<View>(), View::make<View>()};
        auto equal = View::make<StackView>(boxes);
        equal->setSpacing(8);
        equal->setDistribution(StackViewDistribution::fillEqually);
        // Plain views have no size of their own, so the row's height is fixed here; the width is
        // shared in three after two 8-point gaps.
        LayoutConstraint::activate({equal->heightAnchor().constraintEqualToConstant(24)});
        auto words = [](const char* text) {
            auto l = View::make<Label>();
            l->setText(text);
            return l;
        };
        auto proportional =
            View::make<StackView>(std::vector<std::shared_ptr<View>>{words("short"), words("a longer label")});
        proportional->setDistribution(StackViewDistribution::fillProportionally);
        proportional->setAlignment(StackViewAlignment::bottom);
        auto column = View::make<StackView>(std::vector<std::shared_ptr<View>>{words("Heading"), equal, proportional});
        column->setAxis(LayoutConstraintAxis::vertical);
        column->setSpacing(14);
        column->setAlignment(StackViewAlignment::fill);
        view()->addSubview(column);
        pin(*column, view()->safeAreaLayoutGuide(), {.top = 16, .leading = 16, .trailing = 16});
    }
};

// The picture is pinned to the cell with pinEdges' four insets (9, 9, 48, 9), and fillBelow places
// the title 8 points under the picture, inside the cell.
class Card : public CollectionViewCell {
public:
    explicit Card(const Rect& frame) : CollectionViewCell(frame) {
        auto picture = View::make<View>();
        auto title = View::make<Label>();
        addSubview(picture);
        addSubview(title);
        pinEdges(*picture, *this, {9, 9, 48, 9});
        fillBelow(*title, *picture, *this, 8);
    }
};

// It acts as its own data source for a grid of 1000 Card cells of 170 × 190, so the grid's cells
// are dequeued and reused as it scrolls.
class GridScreen : public ViewController, public CollectionViewDataSource {
public:
    void viewDidLoad() override {
        auto heading = View::make<Label>();
        heading->setText("Selected: none");
        grid = View::make<CollectionView>();
        grid->collectionViewLayout().setItemSize({170, 190});
        grid->registerClass<Card>("Card");
        // shared_from_this requires the screen to already be owned by a shared_ptr, as it is once
        // TabsScene creates it. The cast reaches the data source base through the same ownership.
        grid->setDataSource(std::dynamic_pointer_cast<CollectionViewDataSource>(shared_from_this()));
        view()->addSubview(heading);
        view()->addSubview(grid);
        pin(*heading, view()->safeAreaLayoutGuide(), {.top = 8, .leading = 16, .trailing = 16});
        fillBelow(*grid, *heading, *view(), 8);
    }
    int numberOfItemsInSection(CollectionView&, int) override { return 1000; }
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view, const IndexPath& indexPath) override {
        // Dequeuing makes a cell through the Card class registered under "Card", or reuses one.
        return view.dequeueReusableCell("Card", indexPath);
    }
    std::shared_ptr<CollectionView> grid;
};

// The gallery's app: a window of its scene with the screens under a tab bar.
struct TabsScene : WindowSceneDelegate {
    std::shared_ptr<Window> window;
    std::shared_ptr<TabBarController> tabs = std::make_shared<TabBarController>();
    // Kept so the test can reach the grid screen and scroll its collection view.
    std::shared_ptr<GridScreen> grid = std::make_shared<GridScreen>();
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        window = View::make<Window>(scene.shared_from_this());
        // The grid is the middle tab, at index 1, between two stack screens.
        tabs->setViewControllers({std::make_shared<StacksScreen>(), grid, std::make_shared<StacksScreen>()});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
};

TEST_F(ControllerFixture, TakingScreensAwayAndTearingWindowsDownKeepsTheLayoutSolvable) {
    // Collects log output during the test, so the last check can look for layout-solver messages.
    LogCapture capture;
    // A weak reference observes the scene's lifetime without keeping it alive.
    std::weak_ptr<TabsScene> connected;
    // The third argument is the scene delegate factory; it hands the new scene out through the
    // weak pointer only.
    Application::shared().launch(std::make_shared<ApplicationDelegate>(), Device::phone(), [&connected] {
        auto scene = std::make_shared<TabsScene>();
        connected = scene;
        return scene;
    });
    auto scene = connected.lock();
    ASSERT_TRUE(scene && scene->window);
    Window& window = *scene->window;
    window.layoutIfNeeded();
    // Selecting index 1 loads the grid screen and puts its view in the window.
    scene->tabs->setSelectedIndex(1);
    window.layoutIfNeeded();
    // An unanimated scroll 4000 points down makes cells get reused well away from the top.
    scene->grid->grid->setContentOffset({0, 4000}, false);
    window.layoutIfNeeded();
    // Leaving the grid takes its view, and its cells' constraints, out of the window.
    scene->tabs->setSelectedIndex(2);
    auto modal = std::make_shared<StacksScreen>();
    modal->setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    // Over-full-screen, so the tabs stay in the window under the modal stacks while it is shown.
    scene->tabs->present(modal, false);
    window.layoutIfNeeded();
    scene->tabs->dismiss(false);
    window.layoutIfNeeded();
    // The test's own strong reference is dropped so that terminating the application can release
    // the scene.
    scene.reset();
    // The window goes with its scene, taking the constraints of every screen out of the solver.
    Application::shared().terminate();
    // Expired means nothing kept the scene, or its window, alive after termination.
    EXPECT_TRUE(connected.expired());
    // Any captured line containing "layout:" fails the test and is printed with the failure.
    for (const auto& line : capture.lines()) EXPECT_EQ(line.find("layout:"), std::string::npos) << line;
}

}  // namespace
