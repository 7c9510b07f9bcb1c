// The catalog server against Dropbox's official JavaScript SDK, run by Node over its own fetch.
#include <cstdio>
#include <cstdlib>

#include "tests/catalog-server/CatalogServerFixture.h"

namespace catalogtest {
namespace {

// Runs `command` through the shell; its exit status and what it printed.
std::pair<int, std::string> run(const std::string& command) {
    std::string output;
    // With 2>&1 the command's stderr shares the pipe, so a failing node run shows its messages in
    // the assertion output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return {-1, "cannot start: " + command};
    char buffer[4096];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    int status = ::pclose(pipe);
    // pclose returns a wait status; a process killed by a signal has no exit code and counts as
    // -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(CatalogServerTest, OfficialJavaScriptSdkRefreshesDownloadsAndReadsErrors) {
    // command -v fails when node is not on the PATH, which skips the test instead of failing it.
    if (run("command -v node").first != 0)
        GTEST_SKIP() << "node is not installed: the Dropbox JavaScript SDK check needs it";
    const fs::path source = VELMORA_SOURCE_DIR;
    const auto modules = source / "third_party" / "npm" / "node_modules";
    ASSERT_TRUE(fs::exists(modules / "dropbox" / "package.json")) << "run scripts/setup.sh to install the npm packages";
    // NODE_PATH lets the script load the SDK from the vendored node_modules; the script gets the
    // server's base URL and the app credentials as arguments.
    auto [status, output] = run("NODE_PATH='" + modules.string() + "' node '" +
                                (source / "tests" / "catalog-server" / "dropbox-sdk-check.cjs").string() + "' '" +
                                server_->baseUrl() + "' " + appKey + " " + appSecret + " " + refreshToken);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, "ok\n");
    auto lines = log();
    // The log must show the token refresh accepted and the missing file's download answered with
    // 409.
    EXPECT_NE(lines.find("POST /oauth2/token -> 200"), std::string::npos) << lines;
    EXPECT_NE(lines.find("POST /2/files/download /mods/missing.png -> 409"), std::string::npos) << lines;
}

}  // namespace
}  // namespace catalogtest
