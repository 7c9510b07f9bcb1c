// The no-internet flow through the real gallery program, headless on the phone and the tablet:
// the network switched off shows the alert once, back on and off again shows it again.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/support/TemporaryFolder.h"

namespace {

const std::string kGallery = std::string(VELMORA_BINARY_DIR) + "/tools/gallery/velmora-gallery";
const std::string kFlow = std::string(VELMORA_SOURCE_DIR) + "/tools/gallery/flows/connectivity.yaml";

// The view types of a tree, depth first.
void collectTypes(const nlohmann::json& node, std::vector<std::string>& types) {
    types.push_back(node.value("type", ""));
    if (node.contains("children"))
        for (const auto& child : node["children"]) collectTypes(child, types);
}

class ConnectivityFlow : public ::testing::TestWithParam<const char*> {
protected:
    std::string log() const {
        std::ifstream in(folder_ / "run.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    testsupport::TemporaryFolder folder_{"connectivity-flow"};
    const std::filesystem::path out = folder_ / "out";  // the program's --out; its log lies beside it
};

TEST_P(ConnectivityFlow, ShowsTheAlertOncePerOutage) {
    // Arguments are our own fixed paths and a preset name (no outside input reaches the shell).
    const std::string command = "LANGUAGE=en '" + kGallery + "' --flow '" + kFlow + "' --headless --device " +
                                GetParam() + " --out '" + out.string() + "' > '" + (folder_ / "run.log").string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log();
    EXPECT_NE(log().find("Flow passed (headless)"), std::string::npos) << log();
    for (const char* shot : {"network-online", "alert", "alert-again"})
        EXPECT_TRUE(std::filesystem::exists(out / (std::string(shot) + ".png"))) << shot;

    std::ifstream tree(out / "alert.json");
    auto json = nlohmann::json::parse(tree, nullptr, false);
    ASSERT_FALSE(json.is_discarded());
    std::vector<std::string> types;
    collectTypes(json, types);
    EXPECT_EQ(std::count(types.begin(), types.end(), "NoInternetConnectionErrorAlertView"), 1);
}

INSTANTIATE_TEST_SUITE_P(Devices, ConnectivityFlow, ::testing::Values("phone", "tablet"));

}  // namespace
