// The velmora program's server list and loading screen (--screen servers | loading), headless
// on the phone and the tablet, against a local catalog server started here on 127.0.0.1, with
// an empty data folder: the copy flow, and the loading flow that pauses offline and hands over
// to the tab bar. What the flows cannot see (the log, the server's requests) is checked here.
#include <gtest/gtest.h>

#include "tests/servers/ServerCatalog.h"
#include "tests/support/AppProgram.h"
#include "tests/support/AppTestBed.h"

namespace {

namespace fs = std::filesystem;
using testsupport::occurrences;

class ScreensProgram : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        serverstest::writeServersDocument(bed_.catalog());
        std::string problem;
        ASSERT_TRUE(bed_.serve(&problem)) << problem;
    }

    // Runs `velmora --screen SCREEN` with a flow of app/flows headless on this test's device;
    // the program's whole output.
    std::string runFlow(const std::string& screen, const std::string& flow) {
        return program_.runFlow({"--screen", screen}, flow, GetParam());
    }
    std::size_t serverDocumentDownloads() const { return bed_.requestsFor("/2/files/download"); }

    testsupport::AppTestBed bed_{"screens-program"};
    testsupport::AppProgram program_{bed_};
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
        EXPECT_TRUE(fs::exists(bed_.out() / (std::string(shot) + ".png"))) << shot;
    // Nothing is downloaded while loading; the tab bar it handed over to shows the mods first,
    // which ask for their document (this catalog has none).
    EXPECT_GE(serverDocumentDownloads(), 1u) << output;
    EXPECT_NE(output.find("path/not_found"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Devices, ScreensProgram, ::testing::Values("phone", "tablet"));

}  // namespace
