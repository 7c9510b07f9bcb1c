// The whole app through the velmora program, launched without --screen on an empty data folder
// against a local catalog server (started here on 127.0.0.1) on the demo catalog: the tour
// (app/flows/tour.yaml) headless on the phone and the tablet and once in a window under Xvfb,
// then a second launch on the same folder (tour-second-launch.yaml); and a second velmora on a
// data folder in use, which is refused. What the flows cannot see (the count standing still
// while paused, the copy icons, the server's requests, the log) is checked here.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>

#include "app/shell/DataFolderLock.h"
#include "tests/support/AppProgram.h"
#include "tests/support/AppTestBed.h"
#include "tests/support/ViewTree.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testsupport::collect;
using testsupport::Display;
using testsupport::occurrences;

class Tour : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bed_.useSharedDemoCatalog());
        std::string problem;
        ASSERT_TRUE(bed_.serve(&problem)) << problem;
        // The push and attribution services at this server too, which knows no such routes:
        // those only log their failure.
        json settings = bed_.settings();
        settings["pushServiceUrl"] = settings["attributionServiceUrl"] = bed_.baseUrl();
        bed_.writeSettings(settings);
    }

    // Runs a flow of app/flows on `device`, with the tracking question answered beforehand;
    // the program's whole output.
    std::string runFlow(const std::string& flow, const std::string& device, Display display = Display::headless) {
        return program_.runFlow({"--tracking", "deny"}, flow, device, display);
    }
    json tree(const std::string& name) const { return bed_.tree(name); }
    static std::string textOf(const json& root, const std::string& id) {
        return testsupport::view(root, id).value("text", "");
    }
    // The copy button image of each server card, by the card's title.
    static std::map<std::string, std::string> copyIcons(const json& root) {
        std::vector<json> all;
        collect(root, all);
        std::map<std::string, std::string> icons;
        for (const auto& node : all) {
            if (node.value("type", "") != "ServerCustomCell") continue;
            std::vector<json> inside;
            collect(node, inside);
            std::string title, image;
            for (const auto& v : inside) {
                if (v.value("type", "") == "Label" && title.empty()) title = v.value("text", "");
                if (v.value("id", "").starts_with("servers.copyButton")) image = v.value("image", "");
            }
            icons[title] = image;
        }
        return icons;
    }
    // Checks what the tour's own output shows beyond its steps.
    void checkTour(const std::string& output, bool pad) {
        // Paused: the count stood still over the seconds offline.
        const std::string paused = textOf(tree("tour-paused"), "loading.percent");
        EXPECT_EQ(textOf(tree("tour-still-paused"), "loading.percent"), paused);
        EXPECT_NE(paused, "103%");

        // The copied card shows the success icon, the others the copy icon; scrolled away and
        // back, the reused card shows the copy icon again.
        const std::string copy = pad ? "btn-copy-ipad" : "btn-copy";
        const std::string success = pad ? "btn-success-ipad" : "btn-success";
        const std::string first = "[EU] Rookie Lobby #7  from Europe";
        const auto copied = copyIcons(tree("tour-copied"));
        ASSERT_GT(copied.size(), 1u);
        for (const auto& [title, image] : copied) EXPECT_EQ(image, title == first ? success : copy) << title;
        const auto reused = copyIcons(tree("tour-copy-reused"));
        ASSERT_TRUE(reused.contains(first));
        for (const auto& [title, image] : reused) EXPECT_EQ(image, copy) << title;

        EXPECT_EQ(occurrences(output, "Server IP 91.233.113.28 copied to clipboard\n"), 1u) << output;
        // Each of the five documents came from the server (the catalog screens load an empty
        // category from two places at their first appearance).
        const std::string requests = bed_.takeRequests();
        for (const char* document : {"/mods/", "/cars/", "/tracks/", "/maps/", "/servers/"})
            EXPECT_GE(occurrences(requests, std::string("/2/files/download ") + document + "content.json"), 1u)
                << document << "\n"
                << requests;
    }

    testsupport::AppTestBed bed_{"tour"};
    testsupport::AppProgram program_{bed_};
};

class TourOnEachDevice : public Tour, public ::testing::WithParamInterface<const char*> {};

TEST_P(TourOnEachDevice, ColdStartThenASecondLaunchFromTheStore) {
    const bool pad = std::string(GetParam()) == "tablet";
    const std::string output = runFlow("tour", GetParam());
    checkTour(output, pad);

    runFlow("tour-second-launch", GetParam());
    const std::string requests = bed_.takeRequests();
    EXPECT_EQ(occurrences(requests, "/2/files/download"), 0u) << "the stored catalog is shown\n" << requests;
    EXPECT_GE(occurrences(requests, "/oauth2/token"), 1u) << requests;
}

INSTANTIATE_TEST_SUITE_P(Devices, TourOnEachDevice, ::testing::Values("phone", "tablet"));

// In a real SDL window on a virtual X display, on the real clock (no step of the tour depends
// on how long anything takes); the pasteboard is the desktop's clipboard there.
TEST_F(Tour, InAWindowUnderXvfb) {
    if (!testsupport::VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    checkTour(runFlow("tour", "phone", Display::window), false);
}

// A second velmora on a data folder in use is refused before it touches anything there.
TEST_F(Tour, ASecondInstanceOnTheSameDataFolderIsRefused) {
    const fs::path data = bed_.dataFolder();
    velmora::DataFolderLock::Refusal refusal;
    const auto held = velmora::DataFolderLock::acquire(data, &refusal);
    ASSERT_TRUE(held) << refusal.message(data);

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--seconds", "1"},
          std::vector<std::string>{"--screen", "catalog", "--category", "mops"}}) {
        std::vector<std::string> all = arguments;
        all.insert(all.end(), {"--out", bed_.out().string()});
        const testsupport::ProgramResult run = program_.run(all);
        EXPECT_TRUE(run.exitedWith(1)) << arguments.front() << "\n" << run.output;
        EXPECT_NE(run.output.find("velmora: another velmora (process " + std::to_string(::getpid()) +
                                  ") is already running on the data folder " + data.string()),
                  std::string::npos)
            << run.output;
    }
    EXPECT_FALSE(fs::exists(data / "default.db"));
    EXPECT_FALSE(fs::exists(data / "defaults.json"));
    EXPECT_TRUE(bed_.takeRequests().empty());
}

}  // namespace
