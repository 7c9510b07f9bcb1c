// Running flows headless against a small app: steps act through touches and the keyboard,
// waits use the virtual clock, and failures say which step failed, why, with a screenshot.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/host/FlowRunner.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/ui/Label.h"
#include "platform/ui/kit/Button.h"
#include "platform/ui/kit/Pasteboard.h"
#include "platform/ui/kit/ScrollView.h"
#include "platform/ui/kit/TextField.h"
#include "tests/support/TemporaryFolder.h"

using namespace platform;

namespace {

// One screen: a "Go" button that gives way to "Done" two seconds later, and a text field.
class Screen : public ViewController {
public:
    // Invalidating stops a two-second timer that is still pending once the screen is destroyed,
    // such as when a test's app is terminated before it fires.
    ~Screen() override {
        if (timer) timer->invalidate();
    }
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white());
        go = View::make<Button>(ButtonType::system, Rect{20, 100, 100, 44});
        go->setTitle("Go");
        go->addAction(
            [this](Control&) {
                // The weak pointer is taken at tap time, when the controller is already held by a
                // shared_ptr; the timer callback checks it, so a fire after the screen has gone
                // does nothing.
                std::weak_ptr<ViewController> weak = shared_from_this();
                // One fire after two seconds on the run loop's virtual clock; flow waits advance
                // that clock, which is why the tests expect at least two virtual seconds to have
                // passed.
                timer = Timer::scheduledTimer(seconds(2), Timer::Repeats::no, [weak, this](Timer&) {
                    if (!weak.lock()) return;
                    // Done appears and Go hides in the same callback, so waiting for either change
                    // ends at the same virtual moment.
                    done->setHidden(false);
                    go->setHidden(true);
                });
            },
            ControlEvent::touchUpInside);
        // Hidden at load, so assertNotVisible: Done passes right after launch.
        done = View::make<Label>(Rect{20, 200, 200, 30});
        done->setText("Done");
        done->setHidden(true);
        field = View::make<TextField>(Rect{20, 300, 300, 36});
        // The id lets a flow select the field with {id: field}; tapping it gives it the keyboard
        // focus that inputText needs.
        field->setAccessibilityIdentifier("field");
        field->setPlaceholder("Name");
        for (auto v : std::vector<std::shared_ptr<View>>{go, done, field}) view()->addSubview(v);
        // A label under a bar, and a list whose last row stays under another.
        auto under = View::make<Label>(Rect{20, 400, 200, 30});
        under->setText("Under");
        // The bar spans y 390 to 450 and is added after the label at 400 to 430, so it lies on
        // top: tapping Under fails as covered by View "bar", and assertVisible: Under fails too.
        auto bar = View::make<View>(Rect{0, 390, 390, 60});
        bar->setAccessibilityIdentifier("bar");
        // The list spans y 500 to 844 and scrolls over 600 points of content in six 100-point
        // rows; with inset adjustment off, no inset is added to make room for the bottom bar.
        auto list = View::make<ScrollView>(Rect{0, 500, 390, 344});
        list->setAccessibilityIdentifier("list");
        list->setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior::never);
        list->setContentSize({390, 600});
        for (int i = 0; i < 6; ++i) {
            auto row = View::make<Label>(Rect{20, 100.0 * i, 200, 100});
            row->setText("Row " + std::to_string(i));
            list->addSubview(row);
        }
        // bottomBar covers y 794 to 844. Scrolled to its end (offset 600 − 344 = 256), Row 4 sits
        // at 644 to 744 and is clear, but Row 5 sits at 744 to 844 with its lower half under the
        // bar, so scrollUntilVisible for Row 5 fails.
        auto bottomBar = View::make<View>(Rect{0, 794, 390, 50});
        bottomBar->setAccessibilityIdentifier("bottomBar");
        // Later subviews draw above earlier ones, which is what puts bar over under and bottomBar
        // over list.
        for (auto v : std::vector<std::shared_ptr<View>>{under, bar, list, bottomBar}) view()->addSubview(v);
    }
    std::shared_ptr<Button> go;
    std::shared_ptr<Label> done;
    std::shared_ptr<TextField> field;
    std::shared_ptr<Timer> timer;
};

struct Scene : WindowSceneDelegate {
    std::shared_ptr<Window> window;
    void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
        window = View::make<Window>(scene.shared_from_this());
        window->setRootViewController(std::make_shared<Screen>());
        window->makeKeyAndVisible();
    }
};

AppDefinition app() {
    // The app is named tiny and makes a new Scene each time a scene connects.
    return {"tiny", {}, [] { return std::make_shared<Scene>(); }};
}

struct RunnerFixture : ::testing::Test {
    // Application::shared() is process-wide, so the launched app is ended after each test and the
    // next one starts from a fresh launch.
    void TearDown() override { Application::shared().terminate(); }
    FlowResult run(const std::string& yaml) {
        FlowOptions options;
        options.outputDirectory = out;
        // The script is parsed anew for each call; screenshots and failure images go to out.
        return FlowRunner(host, app(), options).run(FlowScript::parse(yaml));
    }
    HeadlessHost host;
    // out is declared after folder_ because its initialiser reads folder_, and members are
    // initialised in declaration order.
    testsupport::TemporaryFolder folder_{"flow"};
    const std::filesystem::path out = folder_ / "out";
};

TEST_F(RunnerFixture, StepsDriveTheAppOnVirtualTime) {
    auto start = RunLoop::main().now();
    // eraseText: 1 takes the ë off Zoë, so the field then shows Zo; Row 4 can be scrolled clear of
    // bottomBar.
    auto result = run(R"(- launch
- assertNotVisible: Done
- tapOn: Go
- waitUntilVisible: {text: Done, timeout: 5}
- tapOn: {id: field}
- inputText: "Zoë"
- eraseText: 1
- assertVisible: "Zo"
- scrollUntilVisible: {text: "Row 4", in: list}
- assertVisible: "Row 4"
- takeScreenshot: end
)");
    EXPECT_TRUE(result.passed) << result.message;
    ASSERT_EQ(result.screenshots.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(out / "end.png"));
    // The two-second wait passed on the virtual clock.
    EXPECT_GE(RunLoop::main().now() - start, seconds(2));
}

TEST_F(RunnerFixture, WaitUntilNotVisibleWaitsForTheViewToGo) {
    auto start = RunLoop::main().now();
    // Go hides exactly two virtual seconds after the tap, so the wait ends between 2 and 3 seconds
    // instead of running to its five-second limit.
    auto result = run("- tapOn: Go\n- waitUntilNotVisible: {text: Go, timeout: 5}\n- assertVisible: Done\n");
    EXPECT_TRUE(result.passed) << result.message;
    EXPECT_GE(RunLoop::main().now() - start, seconds(2));
    EXPECT_LT(RunLoop::main().now() - start, seconds(3));
}

TEST_F(RunnerFixture, FailuresNameTheStepAndWriteAScreenshot) {
    struct Case {
        const char* yaml;
        int step;
        const char* why;
    };
    // Each case gives a flow, the 1-based step expected to fail and part of the expected message;
    // flows without a launch step still find Go, so the runner starts the app itself before a step
    // that needs it.
    for (const Case& c : std::initializer_list<Case>{
             {"- launch\n- tapOn: Missing\n", 2,
              "Step 2 (line 2, tapOn: Missing) failed: no visible view with text \"Missing\""},
             {"- tapOn: Go\n- waitUntilVisible: {text: Done, timeout: 1}\n", 2,
              "no visible view with text \"Done\" after 1.0 s"},
             {"- waitUntilNotVisible: {text: Go, timeout: 1}\n", 1,
              "a view with text \"Go\" is still visible after 1.0 s"},
             {"- assertVisible: {id: nothing}\n", 1, "no visible view with id \"nothing\""},
             {"- assertNotVisible: Go\n", 1, "a Button with text \"Go\" is visible at 20,100"},
             {"- inputText: abc\n", 1, "no text field has the keyboard focus"},
             {"- launch: {device: watch}\n", 1, "unknown device \"watch\""},
             {"- tapOn: {point: \"500,10\"}\n", 1, "point 500,10 is outside the window"},
             {"- tapOn: Under\n", 1, "the view with text \"Under\" is covered by View \"bar\""},
             {"- assertVisible: Under\n", 1, "no visible view with text \"Under\""},
             {"- scrollUntilVisible: {text: \"Row 5\", in: list}\n", 1,
              "a view with text \"Row 5\" cannot be scrolled into the clear: it stays under View \"bottomBar\""},
         }) {
        auto result = run(c.yaml);
        EXPECT_FALSE(result.passed) << c.yaml;
        EXPECT_EQ(result.failedStep, c.step) << c.yaml;
        EXPECT_NE(result.message.find(c.why), std::string::npos) << result.message;
        // A failure may come before any window exists, as with an unknown device; only when a
        // window exists is a screenshot expected, with its path named in the message.
        if (host.window()) {
            EXPECT_TRUE(std::filesystem::exists(result.failureScreenshot)) << result.message;
            EXPECT_NE(result.message.find(result.failureScreenshot.string()), std::string::npos);
        }
    }
}

TEST_F(RunnerFixture, SetNetworkSwitchesTheWholeProcessAndNeedsNoApp) {
    // A flow made only of setNetwork passes without a window, so nothing is launched for it.
    auto result = run("- setNetwork: wifi\n");
    EXPECT_TRUE(result.passed) << result.message;
    EXPECT_EQ(host.window(), nullptr) << "no app is launched for it";
    EXPECT_EQ(NetworkConditioner::condition(), NetworkCondition::wifi);

    result = run(R"(- setNetwork: offline
- launch
- assertVisible: Go
- setNetwork: cellular
)");
    EXPECT_TRUE(result.passed) << result.message;
    EXPECT_EQ(NetworkConditioner::condition(), NetworkCondition::cellular);
    // The condition belongs to the process and outlives the test, so it is put back for the tests
    // that follow.
    NetworkConditioner::setCondition(NetworkCondition::unconditioned);
}

TEST_F(RunnerFixture, AssertClipboardComparesThePasteboardsTextExactlyOrAsAWholeRegex) {
    // In the second assertion the YAML turns the doubled backslashes into single ones, so the
    // regex dots are literal and the whole text must match; the third run shows that a prefix of
    // the text does not match.
    Pasteboard::general().setString("10.0.0.1:7777");
    auto result = run("- assertClipboard: \"10.0.0.1:7777\"\n- assertClipboard: \"10\\\\.0\\\\.0\\\\.[0-9]+:7777\"\n");
    EXPECT_TRUE(result.passed) << result.message;
    result = run("- assertClipboard: \"10.0.0.1\"\n");
    EXPECT_FALSE(result.passed);
    EXPECT_NE(result.message.find("the pasteboard holds \"10.0.0.1:7777\", not \"10.0.0.1\""), std::string::npos)
        << result.message;
}

}  // namespace
