// The detail screen's UI flows through the real velmora program, headless on the phone and the
// tablet, against the local catalog server (started here on 127.0.0.1) serving a demo catalog:
// the download into the share sheet and back to ready 7 s later, a cancelled share sheet,
// offline at the tap, and a favourite that outlives a new launch. What the flows cannot see
// (the saved files, the store, the server's requests, the view types) is checked here.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/data/ContentDatabase.h"
#include "app/data/ContentDocuments.h"
#include "app/data/ItemStoreService.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"
#include "tools/demo-catalog/DemoCatalog.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kVelmora = std::string(VELMORA_BINARY_DIR) + "/app/velmora";
const fs::path kFlows = fs::path(VELMORA_SOURCE_DIR) / "app" / "flows";
const fs::path kServerSettings = fs::path(VELMORA_SOURCE_DIR) / "resources" / "demo" / "server-settings.json";
const fs::path kAppSettings = fs::path(VELMORA_SOURCE_DIR) / "resources" / "demo" / "app-settings.json";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Views of a tree, depth first.
void collect(const json& node, std::vector<json>& all) {
    all.push_back(node);
    if (node.contains("children"))
        for (const auto& child : node["children"]) collect(child, all);
}

class DetailFlow : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        democatalog::GeneratorOptions options;
        options.minItems = options.maxItems = 3;
        options.minServers = options.maxServers = 2;
        options.pictureWidth = 300;
        options.pictureHeight = 200;
        auto generated = democatalog::generateDemoCatalog(folder_ / "catalog", options);
        ASSERT_TRUE(generated.ok) << generated.error;

        auto document = json::parse(readFile(folder_ / "catalog" / "mods" / "content.json"));
        const json& first = document["mods"]["mods"][0];
        picture_ = first[std::string(velmora::MopssesCodingCustomKeys.image)];
        archive_ = first[std::string(velmora::MopssesCodingCustomKeys.file)];
        itemId_ = fs::path(picture_).stem().string();

        std::string problem;
        auto settings = catalogserver::loadSettings(kServerSettings, &problem);
        ASSERT_TRUE(settings) << problem;
        server_ = std::make_unique<catalogserver::CatalogServer>(folder_ / "catalog", *settings);
        server_->setRequestLog([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            requests_ += line + "\n";
        });
        ASSERT_TRUE(server_->start("127.0.0.1", 0));

        // The demo app settings, pointed at this server.
        json app = json::parse(readFile(kAppSettings));
        app["tokenEndpoint"] = server_->baseUrl() + "/oauth2/token";
        app["apiHost"] = app["contentHost"] = server_->baseUrl();
        std::ofstream(folder_ / "settings.json") << app.dump();
        fs::create_directories(folder_ / "downloads");
    }
    void TearDown() override { server_->stop(); }

    enum class Mode { headless, window };
    // Runs a flow of app/flows on this test's device; the program's whole output.
    std::string runFlow(const std::string& flow, Mode mode = Mode::headless) {
        // A virtual display has no GPU: SDL's own software renderer draws the window.
        const std::string display =
            mode == Mode::window
                ? "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 xvfb-run -a -s '-screen 0 1280x1024x24' "
                : "";
        // Every value is a path of this test's own folder or a fixed name (no outside input
        // reaches the shell).
        const std::string command = "LANGUAGE=en VELMORA_NETWORK=wifi VELMORA_SETTINGS='" +
                                    (folder_ / "settings.json").string() + "' VELMORA_DATA_DIR='" +
                                    (folder_ / "data").string() + "' XDG_RUNTIME_DIR='" + (folder_ / "run").string() +
                                    "' XDG_DOWNLOAD_DIR='" + (folder_ / "downloads").string() + "' " + display + "'" +
                                    kVelmora + "' --screen detail --category mops --item '" + itemId_ + "' --flow '" +
                                    (kFlows / (flow + ".yaml")).string() + "' " +
                                    (mode == Mode::window ? "--window" : "--headless") + " --device " + GetParam() +
                                    " --out '" + out_.string() + "' > '" + (folder_ / "run.log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = readFile(folder_ / "run.log");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        const std::string passed = mode == Mode::window ? "Flow passed (window)" : "Flow passed (headless)";
        EXPECT_NE(output.find(passed), std::string::npos) << output;
        return output;
    }
    json tree(const std::string& name) { return json::parse(readFile(out_ / (name + ".json")), nullptr, false); }
    // The one view with this accessibility identifier.
    json view(const json& root, const std::string& id) {
        std::vector<json> all;
        collect(root, all);
        for (const auto& v : all)
            if (v.value("id", "") == id) return v;
        ADD_FAILURE() << "no view " << id;
        return json::object();
    }
    std::string requests() {
        std::lock_guard lock(logMutex_);
        return requests_;
    }
    // Requests for temporary links (previews and archives) the server received.
    std::size_t linkRequests() {
        const std::string all = requests();
        std::size_t count = 0;
        for (auto at = all.find("get_temporary_link"); at != std::string::npos;
             at = all.find("get_temporary_link", at + 1))
            ++count;
        return count;
    }
    bool pad() const { return std::string(GetParam()) == "tablet"; }
    std::string heart(bool on) const {
        return std::string("like-btn-") + (on ? "true" : "false") + (pad() ? "-ipad" : "");
    }

    testsupport::TemporaryFolder folder_{"detail-flow"};
    const fs::path out_ = folder_ / "out";
    std::unique_ptr<catalogserver::CatalogServer> server_;
    std::string picture_, archive_, itemId_;
    std::mutex logMutex_;
    std::string requests_;
};

TEST_P(DetailFlow, DownloadGoesIntoTheShareSheetAndTheButtonIsReadyAgain) {
    const std::string output = runFlow("detail-download");
    const std::string archive = readFile(folder_ / "catalog" / "mods" / archive_);
    ASSERT_FALSE(archive.empty());
    // Saved from the app's own archive folder into the Downloads folder, byte for byte.
    EXPECT_EQ(readFile(folder_ / "run" / "velmora" / "archives" / archive_), archive);
    EXPECT_EQ(readFile(folder_ / "downloads" / archive_), archive);
    for (const char* line : {"Downloading RAR file from: /mods/", "success download", "success\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line;

    // The view tree names the screen and its views by their types.
    std::vector<json> all;
    collect(tree("share-sheet"), all);
    std::set<std::string> types, controllers;
    for (const auto& v : all) {
        types.insert(v.value("type", ""));
        if (v.contains("controller")) controllers.insert(v["controller"].get<std::string>());
    }
    for (const char* type : {"DownloadStatecButton", "LoadIndicatorImageView", "TextView", "StackView"})
        EXPECT_TRUE(types.count(type)) << type;
    for (const char* controller : {"EnhancementDetailViewController", "ActivityViewController"})
        EXPECT_TRUE(controllers.count(controller)) << controller;
}

TEST_P(DetailFlow, CancellingTheShareSheetShowsFailed) {
    runFlow("detail-share-cancel");
    EXPECT_TRUE(fs::is_empty(folder_ / "downloads"));
}

// The archive folder is reached through a link: nothing is written there, and the download
// ends in failed with the write error logged.
TEST_P(DetailFlow, AnArchiveThatCannotBeWrittenShowsFailed) {
    fs::create_directories(folder_ / "run");
    fs::create_directories(folder_ / "elsewhere");
    fs::create_directory_symlink(folder_ / "elsewhere", folder_ / "run" / "velmora");
    const std::string output = runFlow("detail-download-fails");
    EXPECT_NE(output.find("success\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Error writing file to temporary directory: Error Domain=NSPOSIXErrorDomain"),
              std::string::npos)
        << output;
    EXPECT_TRUE(fs::is_empty(folder_ / "elsewhere"));
    EXPECT_TRUE(fs::is_empty(folder_ / "downloads"));
}

// The archive is missing from the catalog: the download fails as a failed download does.
TEST_P(DetailFlow, AMissingArchiveShowsFailed) {
    fs::remove(folder_ / "catalog" / "mods" / archive_);
    const std::string output = runFlow("detail-download-fails");
    EXPECT_NE(output.find("Failed to download file. Try later."), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder_ / "run" / "velmora" / "archives" / archive_));
}

TEST_P(DetailFlow, OfflineAtTheTapShowsFailedWithoutARequest) {
    const std::string output = runFlow("detail-offline");
    EXPECT_EQ(output.find("Downloading RAR file from"), std::string::npos) << output;
    EXPECT_EQ(linkRequests(), 1u) << "only the preview's link was asked for:\n" << requests();
    std::vector<json> all;
    collect(tree("offline-overlay"), all);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const json& v) { return v.value("type", "") == "NoInternetConnectionErrorAlertView"; }),
              1);
}

TEST_P(DetailFlow, FavouriteSetOnTheScreenIsKeptInTheStore) {
    runFlow("detail-favourite");
    EXPECT_EQ(view(tree("favourite-before"), "detail.favoriteButton")["image"], heart(false));
    EXPECT_EQ(view(tree("favourite-set"), "detail.favoriteButton")["image"], heart(true));
    EXPECT_EQ(view(tree("favourite-relaunched"), "detail.favoriteButton")["image"], heart(true));

    // The store holds the flag, and the preview downloaded on the first visit.
    velmora::ContentDatabase::useFile(folder_ / "data" / velmora::ContentDatabase::defaultFileName);
    auto items = velmora::itemStoreService(velmora::EnhancementDetailScreenTypeEnum::mops).fetchAllItems();
    auto item =
        std::find_if(items.begin(), items.end(), [&](const auto& i) { return std::string_view(i.id) == itemId_; });
    ASSERT_NE(item, items.end());
    EXPECT_EQ(item->isFavorite, true);
    ASSERT_TRUE(item->imageData);
    EXPECT_EQ(item->imageData->view(), readFile(folder_ / "catalog" / "mods" / picture_));
    // The second launch showed the stored picture: one preview link in all.
    EXPECT_EQ(linkRequests(), 1u) << requests();
}

// In a real SDL window on a virtual X display, on the real clock (a flow whose steps do not
// depend on how long anything takes).
TEST_P(DetailFlow, FavouriteInAWindowUnderXvfb) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    runFlow("detail-favourite", Mode::window);
    EXPECT_EQ(view(tree("favourite-relaunched"), "detail.favoriteButton")["image"], heart(true));
}

INSTANTIATE_TEST_SUITE_P(Devices, DetailFlow, ::testing::Values("phone", "tablet"));

}  // namespace
