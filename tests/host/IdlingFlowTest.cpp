// Headless flows against the local catalog server: the screen's content comes from real work on
// other threads (a token request, a download, a hop through a serial queue, a post to the main
// queue), and virtual time moves on only once that work is done, so the flow does not depend
// on how long the server takes; work that outlasts the real-time ceiling fails the step.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

#include "platform/dropbox/DropboxClient.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/IdlingResources.h"
#include "platform/host/FlowRunner.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/ui/Label.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"

using namespace platform;

namespace {

constexpr const char* kKey = "idlingkey000001";
constexpr const char* kSecret = "idlingsecret001";
constexpr const char* kRefreshToken = "IdlingRefreshToken0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
const std::string kDocument = R"({"mods": {"mods": []}, "padding": ")" + std::string(5000, 'x') + "\"}";

// Where download completions land before the main queue; it outlives every screen, since a
// request may still complete after its screen has gone.
DispatchQueue& accessQueue() {
    static DispatchQueue* queue = new DispatchQueue("test.access");
    return *queue;
}

// Shows "Loading" until the catalog document has come: token, then download, then the access
// queue, then the main queue. Notes the virtual time when it asked and when it showed.
class ContentScreen : public ViewController {
public:
    explicit ContentScreen(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white());
        status_ = View::make<Label>(Rect{20, 100, 300, 30});
        status_->setText("Loading");
        view()->addSubview(status_);
    }
    void viewDidAppear(bool) override {
        askedAt = RunLoop::main().now();
        URLRequest request(baseUrl_ + "/oauth2/token");
        request.httpMethod = "POST";
        request.setValue("Basic " + base64Encode(std::string(kKey) + ":" + kSecret), "Authorization");
        request.setValue("application/x-www-form-urlencoded", "Content-Type");
        request.httpBody = Data::fromString(std::string("grant_type=refresh_token&refresh_token=") + kRefreshToken);
        std::weak_ptr<ViewController> weak = shared_from_this();
        std::string base = baseUrl_;
        URLSession::shared()
            .dataTask(request,
                      [weak, base](std::optional<Data> data, auto, auto) {
                          auto json = nlohmann::json::parse(data ? data->view() : "", nullptr, false);
                          if (!json.is_object() || !json.contains("access_token")) return show(weak, "Failed");
                          DropboxClient client(json["access_token"].get<std::string>(),
                                               {base, base, nullptr, &accessQueue()});
                          client.files().download("/mods/content.json", [weak](auto result, auto) {
                              show(weak,
                                   result ? "Loaded " + std::to_string(result->data.size()) + " bytes" : "Failed");
                          });
                      })
            ->resume();
    }
    static void show(std::weak_ptr<ViewController> weak, std::string text) {
        DispatchQueue::main().async([weak, text] {
            if (auto screen = std::static_pointer_cast<ContentScreen>(weak.lock())) {
                screen->status_->setText(text);
                screen->shownAt = RunLoop::main().now();
            }
        });
    }
    TimePoint askedAt;
    std::optional<TimePoint> shownAt;

private:
    std::string baseUrl_;
    std::shared_ptr<Label> status_;
};

struct IdlingFlow : ::testing::Test {
    void SetUp() override {
        std::filesystem::create_directories(dir.path() / "catalog" / "mods");
        std::ofstream(dir.path() / "catalog" / "mods" / "content.json") << kDocument;
        catalogserver::ServerSettings settings;
        settings.appKey = kKey;
        settings.appSecret = kSecret;
        settings.refreshTokens = {kRefreshToken};
        server = std::make_unique<catalogserver::CatalogServer>(dir.path() / "catalog", settings);
        ASSERT_TRUE(server->start("127.0.0.1", 0));
    }
    void TearDown() override {
        Application::shared().terminate();
        server->stop();
    }
    FlowResult run(HeadlessHost& host, const std::string& yaml) {
        struct Scene : WindowSceneDelegate {
            std::string base;
            std::shared_ptr<ContentScreen>* screen;
            std::shared_ptr<Window> window;
            void sceneWillConnectTo(WindowScene& scene, const SceneSession&) override {
                window = View::make<Window>(scene.shared_from_this());
                *screen = std::make_shared<ContentScreen>(base);
                window->setRootViewController(*screen);
                window->makeKeyAndVisible();
            }
        };
        AppDefinition app{"content", {}, [this] {
                              auto scene = std::make_shared<Scene>();
                              scene->base = server->baseUrl();
                              scene->screen = &screen;
                              return scene;
                          }};
        FlowOptions options;
        options.outputDirectory = dir.path() / "out";
        return FlowRunner(host, app, options).run(FlowScript::parse(yaml));
    }
    testsupport::TemporaryFolder dir{"idling-flow"};
    std::unique_ptr<catalogserver::CatalogServer> server;
    std::shared_ptr<ContentScreen> screen;
};

TEST_F(IdlingFlow, WaitsForTheServerBeforeVirtualTimeMoves) {
    // Each request takes longer in real time than the flow allows in virtual time.
    server->setFaults({.latencyMs = 400});
    HeadlessHost host;
    const std::string loaded = "Loaded " + std::to_string(kDocument.size()) + " bytes";
    auto result = run(host, "- launch\n- waitUntilVisible: {text: \"" + loaded +
                                "\", timeout: 0.5}\n"
                                "- assertNotVisible: Loading\n");
    ASSERT_TRUE(result.passed) << result.message;
    ASSERT_TRUE(screen && screen->shownAt);
    // Not a moment of virtual time passed while the work was outstanding.
    EXPECT_EQ(*screen->shownAt, screen->askedAt);
    EXPECT_EQ(server->requestCount(), 2u);
    EXPECT_TRUE(IdlingResources::shared().isIdle()) << IdlingResources::shared().describeOutstanding();
}

TEST_F(IdlingFlow, WorkBeyondTheCeilingFailsTheStepNamingIt) {
    server->setFaults({.latencyMs = 1500});
    HeadlessHost host(0.2);
    auto result = run(host, "- launch\n- waitUntilVisible: {text: \"Loaded.*\", timeout: 5}\n");
    EXPECT_FALSE(result.passed);
    EXPECT_EQ(result.failedStep, 2);
    EXPECT_NE(result.message.find("still waiting after 0.2 s of real time for HTTP POST " + server->baseUrl() +
                                  "/oauth2/token (1)"),
              std::string::npos)
        << result.message;
}

}  // namespace
