// View controllers: life-cycle order, modal presentation and dismissal in both styles, tab
// selection, windows and the application object.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/NavigationController.h"
#include "platform/ui/kit/TabBarController.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace {

class Screen : public ViewController {
public:
    explicit Screen(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("viewWillAppear"); }
    void viewDidAppear(bool) override { note("viewDidAppear"); }
    void viewWillDisappear(bool) override { note("viewWillDisappear"); }
    void viewDidDisappear(bool) override { note("viewDidDisappear"); }
    void viewDidLayoutSubviews() override {
        if (!laidOut_) note("viewDidLayoutSubviews");
        laidOut_ = true;
    }

private:
    void note(const std::string& what) { log_->push_back(name_ + "." + what); }
    std::string name_;
    std::vector<std::string>* log_;
    bool laidOut_ = false;
};

struct ControllerFixture : ::testing::Test {
    void SetUp() override { RunLoop::main().useVirtualClock(); }
    void TearDown() override { Application::shared().terminate(); }
    std::vector<std::string> log;
};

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
    EXPECT_EQ(screen->view()->frame(), window->bounds());

    // Replacing the root takes the old screen away.
    log.clear();
    window->setRootViewController(std::make_shared<Screen>("b", &log));
    EXPECT_EQ(log, (std::vector<std::string>{"a.viewWillDisappear", "a.viewDidDisappear", "b.viewDidLoad",
                                             "b.viewWillAppear", "b.viewDidLayoutSubviews", "b.viewDidAppear"}));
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
    base->present(modal, true, [&] { presented = true; });
    EXPECT_FALSE(presented);
    EXPECT_EQ(base->presentedViewController(), modal.get());
    EXPECT_EQ(modal->presentingViewController(), base.get());
    RunLoop::main().advance(seconds(0.5));
    EXPECT_TRUE(presented);
    EXPECT_EQ(modal->view()->frame(), window->bounds());
    EXPECT_EQ(base->view()->superview(), nullptr);
    EXPECT_EQ(
        log, (std::vector<std::string>{"modal.viewDidLoad", "modal.viewWillAppear", "base.viewWillDisappear",
                                       "modal.viewDidLayoutSubviews", "base.viewDidDisappear", "modal.viewDidAppear"}));
    // A second presentation from the same presenter is refused.
    base->present(std::make_shared<Screen>("other", &log), false);
    EXPECT_EQ(base->presentedViewController(), modal.get());

    log.clear();
    bool dismissed = false;
    modal->dismiss(true, [&] { dismissed = true; });
    RunLoop::main().advance(seconds(0.5));
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(base->presentedViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(base->view()->superview(), window.get());
    EXPECT_EQ(log, (std::vector<std::string>{"modal.viewWillDisappear", "base.viewWillAppear", "modal.viewDidDisappear",
                                             "base.viewDidAppear"}));
}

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
    tabs->setViewControllers({a, b});
    tabs->tabBar()->setHidden(true);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    EXPECT_FALSE(b->isViewLoaded());
    EXPECT_EQ(a->tabBarController(), tabs.get());
    log.clear();
    tabs->setSelectedIndex(1);
    EXPECT_EQ(tabs->selectedViewController(), b.get());
    EXPECT_EQ(log, (std::vector<std::string>{"b.viewDidLoad", "a.viewWillDisappear", "b.viewWillAppear",
                                             "b.viewDidLayoutSubviews", "a.viewDidDisappear", "b.viewDidAppear"}));
    EXPECT_EQ(a->view()->superview(), nullptr);
    tabs->setSelectedIndex(7);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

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
        bool didFinishLaunching(Application&) override { return launched = true; }
        SceneConfiguration configurationForConnecting(Application&, const SceneSession& session) override {
            role = session.role;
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
    EXPECT_TRUE(w->device().isPad());
    EXPECT_NE(dynamic_cast<NavigationController*>(w->rootViewController()), nullptr);
    Application::shared().setIconBadgeNumber(3);
    EXPECT_EQ(Application::shared().iconBadgeNumber(), 3);
    Application::shared().terminate();
    EXPECT_EQ(Application::shared().keyWindow(), nullptr);
    EXPECT_TRUE(Application::shared().windows().empty());
}

}  // namespace
