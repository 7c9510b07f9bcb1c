#pragma once
// The app in this test process, headless on the virtual clock, against a local catalog server
// (127.0.0.1, a port of its own) serving a copy of the demo catalog that the test may change.
// The store, the user defaults, the archive folder and the Downloads folder live in a folder of
// the test's own. Flows come from app/flows; a flow step whose text holds "fault-on" or
// "fault-off" calls the test's hook as it starts, so a fault comes and goes at a known step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/catalog/CatalogScreenApp.h"
#include "app/data/ItemStoreService.h"
#include "app/detail/DetailScreenHost.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/shell/LaunchServices.h"
#include "app/shell/SingleScreenApp.h"
#include "app/shell/VelmoraApp.h"
#include "platform/foundation/Log.h"
#include "platform/host/FlowRunner.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/ui/kit/Application.h"
#include "tests/faults/CatalogItems.h"
#include "tests/support/AppTestBed.h"
#include "tests/support/ViewTree.h"

namespace faultstest {

namespace fs = std::filesystem;
using nlohmann::json;

// Items of the demo catalog the flows name.
inline constexpr const char* kFirstItem = "night_tyre_model";
inline constexpr const char* kSecondItem = "drift_damage_model";

using testsupport::collect;
using testsupport::readFile;
using testsupport::view;

// Ids of the visible views of a dumped tree whose id starts with `prefix`.
inline std::vector<std::string> visibleIds(const json& root, const std::string& prefix) {
    std::vector<json> all;
    collect(root, all);
    std::vector<std::string> ids;
    for (const auto& v : all)
        if (v.value("visible", false) && v.value("id", "").starts_with(prefix)) ids.push_back(v["id"]);
    return ids;
}

// The launch's push, attribution and tracking services left out: these tests are about the
// catalog server, the network and the disk.
class QuietLaunchServices final : public velmora::LaunchServices {
public:
    void createServicesManager() override {}
    void startAttribution() override {}
    void configurePushService(const std::shared_ptr<platform::PushMessagingDelegate>&) override {}
    void requestTrackingAuthorization() override {}
};

class AppFixture : public ::testing::Test {
protected:
    enum class App { whole, catalog, detail };

    void SetUp() override {
        // A copy of the demo catalog, which a test may change.
        ASSERT_TRUE(bed_.copyDemoCatalog());
        std::string problem;
        ASSERT_TRUE(bed_.serve(&problem)) << problem;
        bed_.useInThisProcess();
        environment_ = velmora::AppEnvironment::prepare(std::cerr);
        ASSERT_TRUE(environment_);
        platform::NetworkConditioner::setCondition(platform::NetworkCondition::wifi);
    }
    void TearDown() override { platform::Application::shared().terminate(); }

    platform::AppDefinition definition(App app, const std::string& item = kFirstItem) {
        switch (app) {
        case App::catalog: return velmora::catalogScreenApp(Category::mops, *environment_);
        case App::detail:
            return velmora::singleScreenApp("velmora", *environment_, [item] {
                return std::make_shared<velmora::DetailScreenHost>(Category::mops, item);
            });
        case App::whole: break;
        }
        return velmora::velmoraApp(*environment_, std::make_shared<QuietLaunchServices>());
    }

    // Runs app/flows/<name>.yaml on the phone; `onStep` is told each step's text as it starts.
    // The flow's failure (with its step) is a test failure.
    void runFlow(App app, const std::string& name, const std::function<void(const std::string&)>& onStep = {}) {
        platform::HeadlessHost host;
        platform::FlowOptions options;
        options.outputDirectory = bed_.out();
        options.device = "phone";
        options.progress = onStep;
        platform::FlowResult result = platform::FlowRunner(host, definition(app), options)
                                          .run(platform::FlowScript::load(testsupport::flowFile(name)));
        EXPECT_TRUE(result.passed) << name << ": " << result.message;
    }
    // The hook of runFlow that calls `on` at the step holding "fault-on" and `off` at "fault-off".
    static std::function<void(const std::string&)> faultSteps(std::function<void()> on, std::function<void()> off) {
        return [on = std::move(on), off = std::move(off)](const std::string& step) {
            if (step.find("fault-on") != std::string::npos && on) on();
            if (step.find("fault-off") != std::string::npos && off) off();
        };
    }

    // Waits (in real time, at most 30 s) until the app's Dropbox session has a client.
    static void waitForSession() {
        auto& session = velmora::DropBoxFileManagementController::shared();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!session.isDropBoxInitialized() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(session.isDropBoxInitialized()) << "the session has no access token";
    }

    json tree(const std::string& name) const { return bed_.tree(name); }

    // The served catalog's content document of a category, and its items.
    std::vector<velmora::MainStruct> documentItems(Category category = Category::mops) const {
        return faultstest::documentItems(bed_.catalog(), category);
    }
    fs::path documentPath(Category category = Category::mops) const {
        return faultstest::documentPath(bed_.catalog(), category);
    }
    // The store filled with the mods document, without pictures, and one favourite.
    void fillStore() {
        velmora::itemStoreService(Category::mops).saveItems(documentItems());
        velmora::itemStoreService(Category::mops).setFavorite(kSecondItem, true);
    }
    // Every item of the document is still stored, and the favourite of fillStore still set.
    void expectStoreKept() {
        auto items = stored();
        EXPECT_EQ(items.size(), documentItems().size());
        auto favourite = storedItem(kSecondItem);
        ASSERT_TRUE(favourite);
        EXPECT_TRUE(favourite->isFavorite.value_or(false));
    }
    testsupport::AppTestBed bed_{"app-faults"};
    std::optional<velmora::AppEnvironment> environment_;
};

}  // namespace faultstest
