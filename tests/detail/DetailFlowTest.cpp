// The detail screen's UI flows through the real velmora program, headless on the phone and the
// tablet, against the local catalog server (started here on 127.0.0.1) serving a demo catalog:
// the download into the share sheet and back to ready 7 s later, a cancelled share sheet,
// offline at the tap, and a favourite that outlives a new launch. What the flows cannot see
// (the saved files, the store, the server's requests, the view types) is checked here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/data/ContentDocuments.h"
#include "app/data/ItemStoreService.h"
#include "tests/support/AppProgram.h"
#include "tests/support/AppTestBed.h"
#include "tests/support/ViewTree.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::collect;
using testsupport::Display;
using testsupport::readFile;
using testsupport::view;

class DetailFlow : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        democatalog::GeneratorOptions options;
        options.minItems = options.maxItems = 3;
        options.minServers = options.maxServers = 2;
        options.pictureWidth = 300;
        options.pictureHeight = 200;
        ASSERT_TRUE(bed_.generateCatalog(options));

        auto document = json::parse(readFile(bed_.catalog() / "mods" / "content.json"));
        const json& first = document["mods"]["mods"][0];
        picture_ = first[std::string(velmora::MopssesCodingCustomKeys.image)];
        archive_ = first[std::string(velmora::MopssesCodingCustomKeys.file)];
        itemId_ = fs::path(picture_).stem().string();

        std::string problem;
        ASSERT_TRUE(bed_.serve(&problem)) << problem;
    }

    // Runs a flow of app/flows on this test's device; the program's whole output.
    std::string runFlow(const std::string& flow, Display display = Display::headless) {
        return program_.runFlow({"--screen", "detail", "--category", "mops", "--item", itemId_}, flow, GetParam(),
                                display);
    }
    // Requests for temporary links (previews and archives) the server received.
    std::size_t linkRequests() const { return bed_.requestsFor("get_temporary_link"); }
    bool pad() const { return std::string(GetParam()) == "tablet"; }
    std::string heart(bool on) const {
        return std::string("like-btn-") + (on ? "true" : "false") + (pad() ? "-ipad" : "");
    }

    testsupport::AppTestBed bed_{"detail-flow"};
    testsupport::AppProgram program_{bed_};
    std::string picture_, archive_, itemId_;
};

TEST_P(DetailFlow, DownloadGoesIntoTheShareSheetAndTheButtonIsReadyAgain) {
    const std::string output = runFlow("detail-download");
    const std::string archive = readFile(bed_.catalog() / "mods" / archive_);
    ASSERT_FALSE(archive.empty());
    // Saved from the app's own archive folder into the Downloads folder, byte for byte.
    EXPECT_EQ(readFile(bed_.archiveFolder() / archive_), archive);
    EXPECT_EQ(readFile(bed_.downloadsFolder() / archive_), archive);
    for (const char* line : {"Downloading RAR file from: /mods/", "success download", "success\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line;

    // The view tree names the screen and its views by their types.
    std::vector<json> all;
    collect(bed_.tree("share-sheet"), all);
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
    EXPECT_TRUE(fs::is_empty(bed_.downloadsFolder()));
}

// The archive folder is reached through a link: nothing is written there, and the download
// ends in failed with the write error logged.
TEST_P(DetailFlow, AnArchiveThatCannotBeWrittenShowsFailed) {
    const fs::path elsewhere = bed_.folder() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, bed_.runtimeFolder() / "velmora");
    const std::string output = runFlow("detail-download-fails");
    EXPECT_NE(output.find("success\n"), std::string::npos) << output;
    EXPECT_NE(output.find("Error writing file to temporary directory: Error Domain=NSPOSIXErrorDomain"),
              std::string::npos)
        << output;
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::is_empty(bed_.downloadsFolder()));
}

// The archive is missing from the catalog: the download fails as a failed download does.
TEST_P(DetailFlow, AMissingArchiveShowsFailed) {
    fs::remove(bed_.catalog() / "mods" / archive_);
    const std::string output = runFlow("detail-download-fails");
    EXPECT_NE(output.find("Failed to download file. Try later."), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(bed_.archiveFolder() / archive_));
}

TEST_P(DetailFlow, OfflineAtTheTapShowsFailedWithoutARequest) {
    const std::string output = runFlow("detail-offline");
    EXPECT_EQ(output.find("Downloading RAR file from"), std::string::npos) << output;
    EXPECT_EQ(linkRequests(), 1u) << "only the preview's link was asked for:\n" << bed_.requests();
    std::vector<json> all;
    collect(bed_.tree("offline-overlay"), all);
    EXPECT_EQ(std::count_if(all.begin(), all.end(),
                            [](const json& v) { return v.value("type", "") == "NoInternetConnectionErrorAlertView"; }),
              1);
}

TEST_P(DetailFlow, FavouriteSetOnTheScreenIsKeptInTheStore) {
    runFlow("detail-favourite");
    EXPECT_EQ(view(bed_.tree("favourite-before"), "detail.favoriteButton")["image"], heart(false));
    EXPECT_EQ(view(bed_.tree("favourite-set"), "detail.favoriteButton")["image"], heart(true));
    EXPECT_EQ(view(bed_.tree("favourite-relaunched"), "detail.favoriteButton")["image"], heart(true));

    // The store holds the flag, and the preview downloaded on the first visit.
    bed_.openStore();
    auto items = velmora::itemStoreService(velmora::EnhancementDetailScreenTypeEnum::mops).fetchAllItems();
    auto item =
        std::find_if(items.begin(), items.end(), [&](const auto& i) { return std::string_view(i.id) == itemId_; });
    ASSERT_NE(item, items.end());
    EXPECT_EQ(item->isFavorite, true);
    ASSERT_TRUE(item->imageData);
    EXPECT_EQ(item->imageData->view(), readFile(bed_.catalog() / "mods" / picture_));
    // The second launch showed the stored picture: one preview link in all.
    EXPECT_EQ(linkRequests(), 1u) << bed_.requests();
}

// In a real SDL window on a virtual X display, on the real clock (a flow whose steps do not
// depend on how long anything takes).
TEST_P(DetailFlow, FavouriteInAWindowUnderXvfb) {
    if (!testsupport::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    runFlow("detail-favourite", Display::window);
    EXPECT_EQ(view(bed_.tree("favourite-relaunched"), "detail.favoriteButton")["image"], heart(true));
}

INSTANTIATE_TEST_SUITE_P(Devices, DetailFlow, ::testing::Values("phone", "tablet"));

}  // namespace
