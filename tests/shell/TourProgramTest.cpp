// The whole app through the velmora program, launched without --screen on an empty data folder
// against a local catalog server (started here on 127.0.0.1) on the demo catalog: the tour
// (app/flows/tour.yaml) headless on the phone and the tablet and once in a window under Xvfb,
// then a second launch on the same folder (tour-second-launch.yaml); and a second velmora on a
// data folder in use, which is refused. What the flows cannot see (the count standing still
// while paused, the copy icons, the server's requests, the log) is checked here.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/shell/DataFolderLock.h"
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

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// Views of a tree, depth first.
void collect(const json& node, std::vector<json>& all) {
    all.push_back(node);
    if (node.contains("children"))
        for (const auto& child : node["children"]) collect(child, all);
}

class Tour : public ::testing::Test {
protected:
    void SetUp() override {
        // The demo catalog made once per run by the suite's fixture; made here when missing.
        catalog_ = VELMORA_FLOW_DEMO_CATALOG;
        if (!fs::exists(catalog_ / "servers" / "content.json")) {
            catalog_ = folder_ / "catalog";
            auto generated = democatalog::generateDemoCatalog(catalog_, {});
            ASSERT_TRUE(generated.ok) << generated.error;
        }
        std::string problem;
        auto settings = catalogserver::loadSettings(kServerSettings, &problem);
        ASSERT_TRUE(settings) << problem;
        server_ = std::make_unique<catalogserver::CatalogServer>(catalog_, *settings);
        server_->setRequestLog([this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            requests_ += line + "\n";
        });
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        // The demo app settings, pointed at this server (which knows no push or attribution
        // routes: those only log their failure).
        json app = json::parse(readFile(kAppSettings));
        app["tokenEndpoint"] = server_->baseUrl() + "/oauth2/token";
        app["apiHost"] = app["contentHost"] = server_->baseUrl();
        app["pushServiceUrl"] = app["attributionServiceUrl"] = server_->baseUrl();
        std::ofstream(folder_ / "settings.json") << app.dump();
    }
    void TearDown() override { server_->stop(); }

    enum class Mode { headless, window };
    struct Run {
        int status = -1;
        std::string output;
    };
    // Runs velmora (no --screen) on this test's data folder with the given arguments.
    Run velmora(const std::string& arguments, Mode mode = Mode::headless) {
        // A virtual display has no GPU: SDL's own software renderer draws the window.
        const std::string display =
            mode == Mode::window
                ? "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 xvfb-run -a -s '-screen 0 1280x1024x24' "
                : "";
        // Every value is a path of this test's own folder or a fixed name (no outside input
        // reaches the shell).
        const std::string command = "LANGUAGE=en VELMORA_NETWORK=wifi VELMORA_SETTINGS='" +
                                    (folder_ / "settings.json").string() + "' VELMORA_DATA_DIR='" + data_.string() +
                                    "' XDG_RUNTIME_DIR='" + (folder_ / "run").string() + "' " + display + "'" +
                                    kVelmora + "' " + arguments + " > '" + (folder_ / "run.log").string() + "' 2>&1";
        Run run;
        run.status = std::system(command.c_str());
        run.output = readFile(folder_ / "run.log");
        return run;
    }
    // Runs a flow of app/flows on `device`, with the tracking question answered beforehand;
    // the program's whole output.
    std::string runFlow(const std::string& flow, const std::string& device, Mode mode = Mode::headless) {
        const Run run = velmora("--flow '" + (kFlows / (flow + ".yaml")).string() + "' --tracking deny " +
                                    (mode == Mode::window ? "--window" : "--headless") + " --device " + device +
                                    " --out '" + out_.string() + "'",
                                mode);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output;
        const std::string passed = mode == Mode::window ? "Flow passed (window)" : "Flow passed (headless)";
        EXPECT_NE(run.output.find(passed), std::string::npos) << run.output;
        return run.output;
    }
    std::string takeRequests() {
        std::lock_guard lock(logMutex_);
        return std::exchange(requests_, {});
    }
    json tree(const std::string& name) { return json::parse(readFile(out_ / (name + ".json")), nullptr, false); }
    static std::string textOf(const json& root, const std::string& id) {
        std::vector<json> all;
        collect(root, all);
        for (const auto& v : all)
            if (v.value("id", "") == id) return v.value("text", "");
        ADD_FAILURE() << "no view " << id;
        return "";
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
        const std::string requests = takeRequests();
        for (const char* document : {"/mods/", "/cars/", "/tracks/", "/maps/", "/servers/"})
            EXPECT_GE(occurrences(requests, std::string("/2/files/download ") + document + "content.json"), 1u)
                << document << "\n"
                << requests;
    }

    testsupport::TemporaryFolder folder_{"tour"};
    const fs::path data_ = folder_ / "data";
    const fs::path out_ = folder_ / "out";
    fs::path catalog_;
    std::unique_ptr<catalogserver::CatalogServer> server_;
    std::mutex logMutex_;
    std::string requests_;
};

class TourOnEachDevice : public Tour, public ::testing::WithParamInterface<const char*> {};

TEST_P(TourOnEachDevice, ColdStartThenASecondLaunchFromTheStore) {
    const bool pad = std::string(GetParam()) == "tablet";
    const std::string output = runFlow("tour", GetParam());
    checkTour(output, pad);

    runFlow("tour-second-launch", GetParam());
    const std::string requests = takeRequests();
    EXPECT_EQ(occurrences(requests, "/2/files/download"), 0u) << "the stored catalog is shown\n" << requests;
    EXPECT_GE(occurrences(requests, "/oauth2/token"), 1u) << requests;
}

INSTANTIATE_TEST_SUITE_P(Devices, TourOnEachDevice, ::testing::Values("phone", "tablet"));

// In a real SDL window on a virtual X display, on the real clock (no step of the tour depends
// on how long anything takes); the pasteboard is the desktop's clipboard there.
TEST_F(Tour, InAWindowUnderXvfb) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    checkTour(runFlow("tour", "phone", Mode::window), false);
}

// A second velmora on a data folder in use is refused before it touches anything there.
TEST_F(Tour, ASecondInstanceOnTheSameDataFolderIsRefused) {
    fs::create_directories(data_);
    velmora::DataFolderLock::Refusal refusal;
    const auto held = velmora::DataFolderLock::acquire(data_, &refusal);
    ASSERT_TRUE(held) << refusal.message(data_);

    for (const std::string arguments : {"--headless --seconds 1", "--screen catalog --category mops --headless"}) {
        const Run run = velmora(arguments + " --out '" + out_.string() + "'");
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("velmora: another velmora (process " + std::to_string(::getpid()) +
                                  ") is already running on the data folder " + data_.string()),
                  std::string::npos)
            << run.output;
    }
    EXPECT_FALSE(fs::exists(data_ / "default.db"));
    EXPECT_FALSE(fs::exists(data_ / "defaults.json"));
    EXPECT_TRUE(takeRequests().empty());
}

}  // namespace
