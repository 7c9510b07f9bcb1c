// The velmora program's server list and loading screen (--screen servers | loading), headless
// on the phone and the tablet, against a local catalog server started here on 127.0.0.1, with
// an empty data folder: the copy flow, and the loading flow that pauses offline and hands over
// to the tab bar. What the flows cannot see (the log, the server's requests) is checked here.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "tests/servers/ServerCatalog.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"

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

class ScreensProgram : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        serverstest::writeServersDocument(folder_ / "catalog");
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
    }
    void TearDown() override { server_->stop(); }

    // Runs `velmora --screen SCREEN` with a flow of app/flows headless on this test's device;
    // the program's whole output.
    std::string runFlow(const std::string& screen, const std::string& flow) {
        // Every value is a path of this test's own folder or a fixed name (no outside input
        // reaches the shell).
        const std::string command = "LANGUAGE=en VELMORA_NETWORK=wifi VELMORA_SETTINGS='" +
                                    (folder_ / "settings.json").string() + "' VELMORA_DATA_DIR='" +
                                    (folder_ / "data").string() + "' XDG_RUNTIME_DIR='" + (folder_ / "run").string() +
                                    "' '" + kVelmora + "' --screen " + screen + " --flow '" +
                                    (kFlows / (flow + ".yaml")).string() + "' --headless --device " + GetParam() +
                                    " --out '" + out_.string() + "' > '" + (folder_ / "run.log").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::string output = readFile(folder_ / "run.log");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("Flow passed (headless)"), std::string::npos) << output;
        return output;
    }
    std::size_t serverDocumentDownloads() {
        std::lock_guard lock(logMutex_);
        return occurrences(requests_, "/2/files/download");
    }

    testsupport::TemporaryFolder folder_{"screens-program"};
    const fs::path out_ = folder_ / "out";
    std::unique_ptr<catalogserver::CatalogServer> server_;
    std::mutex logMutex_;
    std::string requests_;
};

TEST_P(ScreensProgram, ServerListCopiesAddresses) {
    const std::string output = runFlow("servers", "servers-copy");
    EXPECT_EQ(occurrences(output, "Server IP 10.0.0.0:7777 copied to clipboard\n"), 1u) << output;
    EXPECT_EQ(occurrences(output, "Server IP 10.0.0.1:7777 copied to clipboard\n"), 2u) << output;
    EXPECT_EQ(occurrences(output, "Server IP  copied"), 0u) << "the empty address copies nothing";
    EXPECT_EQ(serverDocumentDownloads(), 1u) << "one request for the empty store";
}

TEST_P(ScreensProgram, LoadingPausesOfflineAndHandsOverToTheTabBar) {
    const std::string output = runFlow("loading", "loading");
    for (const char* shot : {"loading-start", "loading-offline", "loading-paused", "handed-over"})
        EXPECT_TRUE(fs::exists(out_ / (std::string(shot) + ".png"))) << shot;
    // Nothing is downloaded while loading; the tab bar it handed over to shows the mods first,
    // which ask for their document (this catalog has none).
    EXPECT_GE(serverDocumentDownloads(), 1u) << output;
    EXPECT_NE(output.find("path/not_found"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Devices, ScreensProgram, ::testing::Values("phone", "tablet"));

}  // namespace
