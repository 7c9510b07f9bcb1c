// The app's start-up in this process on the run loop's virtual clock: the launch starts the
// Dropbox session (its token request reaches a local catalog server on 127.0.0.1), the scene
// that the manifest of the app's property list names shows a navigation controller around the
// loading screen, which hands over to the tab bar, portrait only; the manifest read from a
// bundle, with a clear reason for each way it cannot be used; and the data folder's lock. (The
// deferred push set-up and tracking request: tests/notifications/AppLaunchTest.cpp.)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <mutex>

#include "app/data/ContentDatabase.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/DataFolderLock.h"
#include "app/shell/GenAdvancedCustomTabBarControllerImplementation.h"
#include "app/shell/IntricateProgressLoaderViewController.h"
#include "app/shell/SceneDelegate.h"
#include "app/shell/SceneManifest.h"
#include "app/shell/VelmoraApp.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/services/PropertyList.h"
#include "platform/ui/kit/NavigationController.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

const fs::path kBuiltBundle = fs::path(VELMORA_BINARY_DIR) / "Velmora.app";

// Launch services that only note each call (the push and attribution SDKs stay out of this).
struct RecordingLaunchServices : velmora::LaunchServices {
    std::vector<std::string> calls;
    void createServicesManager() override { calls.push_back("servicesManager"); }
    void startAttribution() override { calls.push_back("attribution"); }
    void configurePushService(const std::shared_ptr<PushMessagingDelegate>&) override { calls.push_back("push"); }
    void requestTrackingAuthorization() override { calls.push_back("tracking"); }
};

// Sets an environment variable for the test's scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(StartUp, StartsTheSessionThenShowsTheLoadingScreenWhichHandsOverToTheTabBar) {
    testsupport::TemporaryFolder folder{"app-launch"};
    ScopedEnvironment dataFolder("VELMORA_DATA_DIR", (folder / "data").string());
    ScopedEnvironment bundle("VELMORA_APP_BUNDLE", kBuiltBundle.string());
    velmora::ContentDatabase::useFile(folder / "data" / "default.db");

    // The session's token comes from a catalog server of this test (no documents: the screens
    // find nothing to show, which is not what this test looks at).
    catalogserver::ServerSettings serverSettings;
    serverSettings.appKey = "launchkey000001";
    serverSettings.appSecret = "launchsecret001";
    serverSettings.authorizationCodes = {"LaunchAuthorizationCode0123456789abcdefghi"};
    serverSettings.refreshTokens = {"LaunchRefreshToken0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJK"};
    fs::create_directories(folder / "catalog");
    catalogserver::CatalogServer server(folder / "catalog", serverSettings);
    std::mutex requestsMutex;
    std::string requests;
    server.setRequestLog([&](const std::string& line) {
        std::lock_guard lock(requestsMutex);
        requests += line + "\n";
    });
    ASSERT_TRUE(server.start("127.0.0.1", 0));
    std::ofstream(folder / "settings.json") << nlohmann::json{
        {"appKey", serverSettings.appKey},
        {"appSecret", serverSettings.appSecret},
        {"authorizationCode", serverSettings.authorizationCodes.front()},
        {"fallbackRefreshToken", serverSettings.refreshTokens.front()},
        {"tokenEndpoint", server.baseUrl() + "/oauth2/token"},
        {"apiHost", server.baseUrl()},
        {"contentHost", server.baseUrl()}}.dump();
    ScopedEnvironment settingsFile("VELMORA_SETTINGS", (folder / "settings.json").string());
    auto environment = velmora::AppEnvironment::prepare(std::cerr);
    ASSERT_TRUE(environment);

    RunLoop::main().useVirtualClock();
    NetworkConditioner::setCondition(NetworkCondition::wifi);
    auto services = std::make_shared<RecordingLaunchServices>();
    const AppDefinition app = velmora::velmoraApp(*environment, services);
    LogCapture log;
    Application::shared().launch(app.makeDelegate(), Device::phone(), app.makeSceneDelegate);

    EXPECT_EQ(services->calls, (std::vector<std::string>{"servicesManager", "attribution"}));
    auto* delegate = dynamic_cast<velmora::AppDelegate*>(Application::shared().delegate().get());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->window, nullptr) << "windows belong to the scene delegate";

    // The Dropbox session was started: its token request reaches the server.
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] {
            std::lock_guard lock(requestsMutex);
            return requests.find("/oauth2/token") != std::string::npos;
        },
        seconds(20)))
        << requests;

    // The scene named by the manifest: one key window, a navigation controller around the
    // loading screen; portrait only.
    auto& scenes = Application::shared().connectedScenes();
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_NE(dynamic_cast<velmora::SceneDelegate*>(scenes.front()->delegate().get()), nullptr);
    EXPECT_FALSE(log.contains("Scene manifest not used"));
    Window* window = Application::shared().keyWindow();
    ASSERT_NE(window, nullptr);
    auto* navigation = dynamic_cast<NavigationController*>(window->rootViewController());
    ASSERT_NE(navigation, nullptr);
    ASSERT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_NE(dynamic_cast<velmora::IntricateProgressLoaderViewController*>(navigation->topViewController()), nullptr);
    EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(window), velmora::InterfaceOrientationMask::portrait);
    EXPECT_EQ(static_cast<unsigned>(delegate->supportedInterfaceOrientationsForWindow(nullptr)), 2u);

    // A connecting session gets "Default Configuration" with its own role; the class comes
    // from the manifest, not from the configuration.
    const SceneConfiguration configuration =
        delegate->configurationForConnecting(Application::shared(), SceneSession{"externalDisplay", "second"});
    EXPECT_EQ(configuration.name, "Default Configuration");
    EXPECT_EQ(configuration.role, "externalDisplay");
    EXPECT_FALSE(configuration.delegateFactory);

    // The loading screen counts 31 ticks of 0.1 s from its appearance and hands the window to
    // the tab bar.
    RunLoop::main().advance(seconds(3.0));
    EXPECT_NE(dynamic_cast<NavigationController*>(window->rootViewController()), nullptr);
    RunLoop::main().advance(seconds(0.2));
    EXPECT_NE(dynamic_cast<velmora::GenAdvancedCustomTabBarControllerImplementation*>(window->rootViewController()),
              nullptr);

    Application::shared().terminate();
    server.stop();
    RunLoop::main().useRealClock();
    velmora::ContentDatabase::useFile(velmora::ContentDatabase::defaultFileURL());
}

// The manifest of a bundle written here (or the build's own), read as a launch reads it.
class Manifest : public ::testing::Test {
protected:
    void writeInfo(const std::string& sceneConfigurations) {
        fs::create_directories(bundle_);
        std::ofstream(bundle_ / "Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>UIApplicationSceneManifest</key><dict><key>UISceneConfigurations</key><dict>"
               "<key>UIWindowSceneSessionRoleApplication</key><array>"
            << sceneConfigurations << "</array></dict></dict></dict></plist>\n";
    }
    static std::string configuration(const std::string& name, const std::string& className) {
        return "<dict><key>UISceneConfigurationName</key><string>" + name +
               "</string><key>UISceneDelegateClassName</key><string>" + className + "</string></dict>";
    }
    // What the launch makes of the bundle: the reason it cannot be used, or "" when the
    // manifest gives a SceneDelegate.
    std::string read() {
        ScopedEnvironment given("VELMORA_APP_BUNDLE", bundle_.string());
        std::string why;
        auto factory = velmora::sceneDelegateFromManifest("Default Configuration", &why);
        if (!factory) return why.empty() ? "(no reason given)" : why;
        EXPECT_NE(dynamic_cast<velmora::SceneDelegate*>((*factory)().get()), nullptr);
        return "";
    }

    testsupport::TemporaryFolder folder_{"manifest"};
    fs::path bundle_ = folder_ / "Velmora.app";
};

TEST_F(Manifest, TheBuiltBundleNamesTheSceneDelegateWithFontsTrackingTextAndPortraitOnly) {
    bundle_ = kBuiltBundle;
    EXPECT_EQ(read(), "");
    std::string why;
    const auto info = readPropertyList(kBuiltBundle / "Info.plist", &why);
    ASSERT_TRUE(info) << why;
    EXPECT_FALSE(info->value("NSUserTrackingUsageDescription", "").empty());
    EXPECT_EQ((*info)["UIAppFonts"].size(), 3u);
    for (const char* key : {"UISupportedInterfaceOrientations", "UISupportedInterfaceOrientations~ipad"})
        EXPECT_EQ((*info)[key], nlohmann::ordered_json::array({"UIInterfaceOrientationPortrait"})) << key;
}

TEST_F(Manifest, GivesAClearReasonForEachManifestItCannotUse) {
    const std::string plist = (bundle_ / "Info.plist").string();
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a good manifest among others",
         [&] {
             writeInfo(configuration("Other", "Nothing") + configuration("Default Configuration", "SceneDelegate"));
         },
         ""},
        {"no property list", [&] { fs::create_directories(bundle_); }, plist + ": "},
        {"not a property list",
         [&] {
             fs::create_directories(bundle_);
             std::ofstream(bundle_ / "Info.plist") << "{\"not\": \"xml\"}";
         },
         plist + ": "},
        {"no configuration of that name", [&] { writeInfo(configuration("Other", "SceneDelegate")); },
         plist + " names no scene delegate for \"Default Configuration\""},
        {"a class the app does not have", [&] { writeInfo(configuration("Default Configuration", "NoSuchDelegate")); },
         "the scene manifest names an unknown class \"NoSuchDelegate\""},
    };
    for (const Case& c : cases) {
        fs::remove_all(bundle_);
        c.make();
        const std::string got = read();
        if (c.reason.empty())
            EXPECT_EQ(got, "") << c.what;
        else
            EXPECT_TRUE(got.starts_with(c.reason)) << c.what << ": " << got;
    }
}

TEST_F(Manifest, AManifestThatCannotBeUsedIsLoggedAndTheSceneStillGetsItsDelegate) {
    writeInfo(configuration("Default Configuration", "NoSuchDelegate"));
    ScopedEnvironment given("VELMORA_APP_BUNDLE", bundle_.string());
    LogCapture log;
    const AppDefinition app = velmora::velmoraApp({}, std::make_shared<RecordingLaunchServices>());
    EXPECT_NE(dynamic_cast<velmora::SceneDelegate*>(app.makeSceneDelegate().get()), nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Scene manifest not used (the scene manifest names an unknown "
                                                    "class \"NoSuchDelegate\"); the scene gets SceneDelegate"});
}

TEST(DataFolderLock, OneHolderAtATimeNamedToTheRefusedAndFreeAgainOnceReleased) {
    testsupport::TemporaryFolder folder{"data-lock"};
    velmora::DataFolderLock::Refusal refusal;
    {
        auto first = velmora::DataFolderLock::acquire(folder.path(), &refusal);
        ASSERT_TRUE(first) << refusal.message(folder.path());
        struct stat info {};
        ASSERT_EQ(::stat((folder / velmora::DataFolderLock::kFileName).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // Each acquisition opens the file anew, so a second one is refused even in this process.
        EXPECT_FALSE(velmora::DataFolderLock::acquire(folder.path(), &refusal));
        EXPECT_TRUE(refusal.heldByAnother);
        EXPECT_EQ(refusal.holder, ::getpid());
        EXPECT_EQ(refusal.message(folder.path()),
                  "another velmora (process " + std::to_string(::getpid()) +
                      ") is already running on the data folder " + folder.path().string() +
                      "; quit it first, or give this one another folder with VELMORA_DATA_DIR");

        // Moved, it is still held.
        auto moved = std::move(*first);
        EXPECT_FALSE(velmora::DataFolderLock::acquire(folder.path(), nullptr));
    }
    EXPECT_TRUE(velmora::DataFolderLock::acquire(folder.path(), nullptr)) << "released with its holder";

    velmora::DataFolderLock::Refusal missing;
    EXPECT_FALSE(velmora::DataFolderLock::acquire(folder / "missing", &missing));
    EXPECT_FALSE(missing.heldByAnother);
    EXPECT_TRUE(missing.message(folder / "missing").starts_with("cannot lock the data folder ")) << missing.reason;
}

}  // namespace
