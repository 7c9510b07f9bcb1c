// The gallery's UI flow, end to end, as a person would run it from the command line: headless,
// and in a real SDL window on a virtual X display when xvfb-run is installed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/TemporaryFolder.h"

namespace {

const std::string kGallery = std::string(VELMORA_BINARY_DIR) + "/tools/gallery/velmora-gallery";
const std::string kFlow = std::string(VELMORA_SOURCE_DIR) + "/tools/gallery/flows/gallery.yaml";

struct GalleryFlow : ::testing::Test {
    int run(const std::string& prefix, const std::string& mode) {
        // Arguments are our own fixed paths (no outside input reaches the shell).
        std::string cmd = prefix + "'" + kGallery + "' --flow '" + kFlow + "' " + mode + " --out '" + out.string() +
                          "' > '" + (folder_ / "run.log").string() + "' 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() {
        std::ifstream in(folder_ / "run.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void expectOutput(double width = 390, double height = 844) {
        for (const char* shot : {"controls", "grid", "table", "modal", "share"})
            EXPECT_TRUE(std::filesystem::exists(out / (std::string(shot) + ".png"))) << shot;
        std::ifstream tree(out / "final.json");
        auto json = nlohmann::json::parse(tree, nullptr, false);
        ASSERT_FALSE(json.is_discarded());
        EXPECT_EQ(json["type"], "Window");
        EXPECT_EQ(json["frame"], nlohmann::json::array({0, 0, width, height}));
        EXPECT_TRUE(json.contains("children"));
    }
    testsupport::TemporaryFolder folder_{"gallery-flow"};
    const std::filesystem::path out = folder_ / "out";  // the program's --out; its log lies beside it
};

TEST_F(GalleryFlow, PassesHeadless) {
    ASSERT_EQ(run("", "--headless"), 0) << log();
    EXPECT_NE(log().find("Flow passed (headless)"), std::string::npos);
    expectOutput();
}

// On the tablet, items the grid scrolls to stop under the tab bar unless they are scrolled clear.
TEST_F(GalleryFlow, PassesHeadlessOnTheTablet) {
    ASSERT_EQ(run("", "--headless --device tablet"), 0) << log();
    EXPECT_NE(log().find("Flow passed (headless)"), std::string::npos);
    expectOutput(1024, 1366);
}

TEST_F(GalleryFlow, PassesInAWindowUnderXvfb) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    // A virtual display has no GPU: SDL's own software renderer draws the window. Otherwise SDL
    // loads Mesa's software GL for it, which leaves allocations behind when it is unloaded
    // (leak checks in sanitizer builds report them without a stack to suppress them by).
    ASSERT_EQ(run("SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 xvfb-run -a -s '-screen 0 1280x1024x24' ",
                  "--window"),
              0)
        << log();
    EXPECT_NE(log().find("Flow passed (window)"), std::string::npos);
    expectOutput();
}

}  // namespace
