// The catalog screen's UI flows (app/flows/catalog-*.yaml) on the phone and the tablet, on the
// app's real services against the local catalog server serving the demo catalog (in this
// process on 127.0.0.1): headless in this process on the virtual clock, and through the velmora
// program in a real SDL window on a virtual X display, on the real clock (no step of these
// flows depends on how long anything takes). The store and the user defaults live in a folder of
// the test's own. What a flow step cannot see (the store, the server's request log, sizes) is
// checked here.
#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <tuple>

#include "app/catalog/CatalogScreenApp.h"
#include "app/data/ContentDocumentDecoder.h"
#include "app/data/ItemStoreService.h"
#include "platform/host/FlowRunner.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/ui/kit/Application.h"
#include "tests/support/AppProgram.h"
#include "tests/support/AppTestBed.h"

using namespace platform;
using nlohmann::json;
using testsupport::Display;

namespace {

constexpr auto kMods = velmora::EnhancementDetailScreenTypeEnum::mops;

class CatalogFlow : public ::testing::TestWithParam<std::tuple<std::string, Display>> {
protected:
    void SetUp() override {
        if (inAWindow() && !testsupport::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(bed_.useSharedDemoCatalog());
        std::string problem;
        ASSERT_TRUE(bed_.serve(&problem)) << problem;
        if (inAWindow()) {
            bed_.openStore();  // the program's store, read and filled here
            return;
        }
        bed_.useInThisProcess();
        environment_ = velmora::AppEnvironment::prepare(std::cerr);
        ASSERT_TRUE(environment_);
        NetworkConditioner::setCondition(NetworkCondition::wifi);
    }
    void TearDown() override { Application::shared().terminate(); }

    // Runs app/flows/catalog-<name>.yaml on the mods screen; `atStep` is told each step as it
    // starts (in a window: each line of the program's output, which names the step it starts).
    void runFlow(const std::string& name, std::function<void(const std::string&)> atStep = {}) {
        if (inAWindow()) {
            program_.runFlow({"--screen", "catalog", "--category", "mops"}, "catalog-" + name, device(),
                             Display::window, atStep);
            return;
        }
        HeadlessHost host;
        FlowOptions options;
        options.outputDirectory = bed_.out();
        options.device = device();
        options.progress = std::move(atStep);
        FlowResult result = FlowRunner(host, velmora::catalogScreenApp(kMods, *environment_), options)
                                .run(FlowScript::load(testsupport::flowFile("catalog-" + name)));
        ASSERT_TRUE(result.passed) << name << ": " << result.message;
    }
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
        auto decoded = velmora::decodeItems(kMods, testsupport::readFile(bed_.catalog() / "mods" / "content.json"));
        EXPECT_TRUE(decoded.ok());
        return decoded.ok() ? decoded.value() : std::vector<velmora::MainStruct>{};
    }
    const std::string& device() const { return std::get<0>(GetParam()); }
    bool inAWindow() const { return std::get<1>(GetParam()) == Display::window; }
    bool pad() const { return device() == "tablet"; }

    testsupport::AppTestBed bed_{"catalog-flow"};
    testsupport::AppProgram program_{bed_};
    std::optional<velmora::AppEnvironment> environment_;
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
    EXPECT_GE(testsupport::occurrences(bed_.takeRequests(), "/mods/content.json"), 1u);

    runFlow("second-launch");
    const std::string second = bed_.takeRequests();
    EXPECT_EQ(testsupport::occurrences(second, "/mods/content.json"), 0u) << second;
    EXPECT_GE(testsupport::occurrences(second, "get_temporary_link"), 1u) << second;  // the first six again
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
    auto capitals = rowTitles(bed_.tree("search-capitals"));
    if (pad()) {
        EXPECT_GE(capitals.size(), 3u);
        for (const auto& title : capitals) EXPECT_NE(std::find(night.begin(), night.end(), title), night.end());
    } else {
        EXPECT_EQ(capitals, night);
    }
    EXPECT_EQ(rowTitles(bed_.tree("search-small")), capitals);
    json many = dropDown(bed_.tree("search-many"));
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
    bed_.server().setFaults({.serverErrors = true});
    runFlow("picture-fault", [this](const std::string& step) {
        if (step.find("picture-failing") != std::string::npos) bed_.server().setFaults({});
    });
    if (HasFatalFailure()) return;
    bool stored = false;
    for (const auto& item : this->stored())
        if (item.id == "night_tyre_model") stored = item.imageData.has_value();
    EXPECT_TRUE(stored);
}

INSTANTIATE_TEST_SUITE_P(OnEachDevice, CatalogFlow,
                         ::testing::Combine(::testing::Values("phone", "tablet"),
                                            ::testing::Values(Display::headless, Display::window)),
                         [](const auto& info) {
                             return std::get<0>(info.param) +
                                    (std::get<1>(info.param) == Display::window ? "_window" : "_headless");
                         });

}  // namespace
