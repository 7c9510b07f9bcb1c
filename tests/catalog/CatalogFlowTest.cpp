// The catalog screen's UI flows (app/flows/catalog-*.yaml), headless on the phone and the
// tablet, on the app's real services against the local catalog server serving the demo
// catalog: the server runs in this process on 127.0.0.1, the store and the user defaults live
// in a folder of the test's own. What a flow step cannot see (the store, the server's request
// log, sizes) is checked here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/catalog/CatalogScreenApp.h"
#include "app/data/ContentDatabase.h"
#include "app/data/ContentDocumentDecoder.h"
#include "app/data/ItemStoreService.h"
#include "app/remote/RemoteContentSettings.h"
#include "platform/foundation/Paths.h"
#include "platform/host/FlowRunner.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/ui/kit/Application.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"
#include "tools/demo-catalog/DemoCatalog.h"

using namespace platform;
using nlohmann::json;

namespace {

const std::filesystem::path kFlows = std::filesystem::path(VELMORA_SOURCE_DIR) / "app" / "flows";
constexpr auto kMods = velmora::EnhancementDetailScreenTypeEnum::mops;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CatalogFlow : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The demo catalog made once per run by the suite's fixture; made here when missing.
        catalogRoot_ = VELMORA_FLOW_DEMO_CATALOG;
        if (!std::filesystem::exists(catalogRoot_ / "mods" / "content.json")) {
            catalogRoot_ = folder_ / "catalog";
            ASSERT_TRUE(democatalog::generateDemoCatalog(catalogRoot_, {}).ok);
        }
        ::setenv("VELMORA_DATA_DIR", (folder_ / "data").c_str(), 1);
        std::filesystem::create_directories(folder_ / "data");
        velmora::ContentDatabase::useFile(folder_ / "data" / "default.db");

        auto settings = catalogserver::loadSettings(resourceDirectory() / "demo" / "server-settings.json");
        ASSERT_TRUE(settings);
        server_ = std::make_unique<catalogserver::CatalogServer>(catalogRoot_, *settings);
        server_->setRequestLog([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        });
        ASSERT_TRUE(server_->start("127.0.0.1", 0));

        // The demo credentials, with this server's address.
        auto settingsJson = json::parse(readFile(velmora::RemoteContentSettings::demoFile()));
        settingsJson["tokenEndpoint"] = server_->baseUrl() + "/oauth2/token";
        settingsJson["apiHost"] = settingsJson["contentHost"] = server_->baseUrl();
        std::ofstream(folder_ / "settings.json") << settingsJson.dump();
        ::setenv("VELMORA_SETTINGS", (folder_ / "settings.json").c_str(), 1);
        environment_ = velmora::AppEnvironment::prepare(std::cerr);
        ASSERT_TRUE(environment_);
        NetworkConditioner::setCondition(NetworkCondition::wifi);
    }
    void TearDown() override {
        Application::shared().terminate();
        if (server_) server_->stop();
    }

    // Runs app/flows/catalog-<name>.yaml on the mods screen; `atStep` is told each step as it starts.
    void runFlow(const std::string& name, std::function<void(const std::string&)> atStep = {}) {
        HeadlessHost host;
        FlowOptions options;
        options.outputDirectory = out_;
        options.device = GetParam();
        options.progress = std::move(atStep);
        FlowResult result = FlowRunner(host, velmora::catalogScreenApp(kMods, *environment_), options)
                                .run(FlowScript::load(kFlows / ("catalog-" + name + ".yaml")));
        ASSERT_TRUE(result.passed) << name << ": " << result.message;
    }
    std::vector<std::string> takeLog() {
        std::lock_guard lock(logMutex_);
        return std::exchange(log_, {});
    }
    static bool mentions(const std::vector<std::string>& lines, const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    json tree(const std::string& name) { return json::parse(readFile(out_ / (name + ".json")), nullptr, false); }
    static void find(const json& node, const std::string& key, const std::string& value, std::vector<json>& found) {
        if (node.value(key, "") == value) found.push_back(node);
        if (node.contains("children"))
            for (const auto& child : node["children"]) find(child, key, value, found);
    }
    static json dropDown(const json& root) {
        std::vector<json> found;
        find(root, "type", "FilteredSearchableDropingDownInterface", found);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? json::object() : found.front();
    }
    // The titles listed in the drop-down's rows.
    static std::vector<std::string> rowTitles(const json& root) {
        std::vector<json> rows;
        find(dropDown(root), "type", "ExtendedCustomSearchContentDisplayViewCellComponent", rows);
        std::vector<std::string> titles;
        for (const auto& row : rows) {
            std::vector<json> labels;
            find(row, "type", "Label", labels);
            for (const auto& label : labels)
                if (label.contains("text")) titles.push_back(label["text"]);
        }
        std::sort(titles.begin(), titles.end());
        return titles;
    }
    std::vector<velmora::MainStruct> stored() { return velmora::itemStoreService(kMods).fetchAllItems(); }
    std::vector<velmora::MainStruct> documentItems() {
        auto decoded = velmora::decodeItems(kMods, readFile(catalogRoot_ / "mods" / "content.json"));
        EXPECT_TRUE(decoded.ok());
        return decoded.ok() ? decoded.value() : std::vector<velmora::MainStruct>{};
    }
    bool pad() const { return GetParam() == "tablet"; }

    testsupport::TemporaryFolder folder_{"catalog-flow"};
    std::filesystem::path out_ = folder_ / "out";
    std::filesystem::path catalogRoot_;
    std::unique_ptr<catalogserver::CatalogServer> server_;
    std::optional<velmora::AppEnvironment> environment_;
    std::mutex logMutex_;
    std::vector<std::string> log_;  // GUARDED_BY(logMutex_)
};

TEST_P(CatalogFlow, FirstLaunchStoresEveryRecordAndASecondLaunchDoesNotDownloadTheDocument) {
    runFlow("first-launch");
    if (HasFatalFailure()) return;
    auto document = documentItems();
    auto items = stored();
    ASSERT_EQ(items.size(), document.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, document[i].id);
        EXPECT_EQ(items[i].title, document[i].title);
    }
    EXPECT_TRUE(mentions(takeLog(), "/mods/content.json"));

    runFlow("second-launch");
    auto second = takeLog();
    EXPECT_FALSE(mentions(second, "/mods/content.json"));
    EXPECT_TRUE(mentions(second, "get_temporary_link"));  // the pictures of the first six again
    EXPECT_EQ(stored().size(), document.size());
}

TEST_P(CatalogFlow, FilterChoices) { runFlow("filter"); }

TEST_P(CatalogFlow, FavouritesOnCardsAndOffUnderTheFavouritesFilter) {
    runFlow("favourites");
    if (HasFatalFailure()) return;
    std::map<std::string, bool> flags;
    for (const auto& item : stored()) flags[item.id.str()] = item.isFavorite.value_or(false);
    EXPECT_FALSE(flags["night_tyre_model"]);
    EXPECT_TRUE(flags["drift_damage_model"]);
    EXPECT_EQ(std::count_if(flags.begin(), flags.end(), [](const auto& f) { return f.second; }), 1);
}

TEST_P(CatalogFlow, SearchInAnyCaseAndTheDropDownHeight) {
    runFlow("search");
    if (HasFatalFailure()) return;
    // The five titles holding "night" (on the tablet the rows are higher than the drop-down's
    // share of them, so only those that fit are on screen).
    const std::vector<std::string> night = {"Midnight Telemetry Overlay", "Night AI Driver Pack", "Night Crowd Pack",
                                            "Night Damage Model", "Night Tyre Model"};
    auto capitals = rowTitles(tree("search-capitals"));
    if (pad()) {
        EXPECT_GE(capitals.size(), 3u);
        for (const auto& title : capitals) EXPECT_NE(std::find(night.begin(), night.end(), title), night.end());
    } else {
        EXPECT_EQ(capitals, night);
    }
    EXPECT_EQ(rowTitles(tree("search-small")), capitals);
    json many = dropDown(tree("search-many"));
    EXPECT_EQ(many["frame"][2], pad() ? 560 : 283);
    EXPECT_EQ(many["frame"][3], pad() ? 270 : 240);  // five rows' worth, however many match
}

TEST_P(CatalogFlow, SearchResultOpensTheDetailWhoseFavouriteReachesTheGrid) {
    runFlow("detail");
    if (HasFatalFailure()) return;
    for (const auto& item : stored()) EXPECT_FALSE(item.isFavorite.value_or(false)) << item.id.str();
}

TEST_P(CatalogFlow, FailingPictureKeepsItsIndicatorAndAppearsOnceTheFaultIsCleared) {
    velmora::itemStoreService(kMods).saveItems(documentItems());
    server_->setFaults({.serverErrors = true});
    runFlow("picture-fault", [this](const std::string& step) {
        if (step.find("picture-failing") != std::string::npos) server_->setFaults({});
    });
    if (HasFatalFailure()) return;
    bool stored = false;
    for (const auto& item : this->stored())
        if (item.id == "night_tyre_model") stored = item.imageData.has_value();
    EXPECT_TRUE(stored);
}

INSTANTIATE_TEST_SUITE_P(OnEachDevice, CatalogFlow, ::testing::Values("phone", "tablet"),
                         [](const auto& info) { return info.param; });

}  // namespace
