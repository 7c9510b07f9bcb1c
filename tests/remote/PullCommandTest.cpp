// velmora-catalog pull against a local catalog server. The command uses the app's shared
// controller, so this binary holds this one end-to-end run.
#include <cstdlib>
#include <sstream>

#include "tests/remote/RemoteFixture.h"
#include "platform/net/URLSession.h"
#include "tools/catalog/CatalogCommand.h"

using namespace remotetest;
using E = velmora::EnhancementDetailScreenTypeEnum;

namespace {

int runPull(std::vector<std::string> args, std::string& out, std::string& err) {
    std::vector<std::string_view> views(args.begin(), args.end());
    std::ostringstream o, e;
    const int code = velmora::catalog::pullCommand().run(views, o, e);
    out = o.str();
    err = e.str();
    return code;
}

TEST_F(RemoteFixture, PullStoresAllFiveDocumentsAndFailsClearlyOnBadSettings) {
    ::setenv("VELMORA_DATA_DIR", (dir.path() / "data").c_str(), 1);
    writeCategory(root, E::mops, 3);
    writeCategory(root, E::cars, 2);
    writeCategory(root, E::tracks, 4);
    writeCategory(root, E::сartographic, 1);
    writeServers(root, 5);
    startServer();
    const auto file = dir.path() / "settings.json";
    writeFile(file, nlohmann::json{{"appKey", kAppKey},
                                   {"appSecret", kAppSecret},
                                   {"authorizationCode", kCode},
                                   {"fallbackRefreshToken", kFallback},
                                   {"tokenEndpoint", server->baseUrl() + "/oauth2/token"},
                                   {"apiHost", server->baseUrl()},
                                   {"contentHost", server->baseUrl()}}
                        .dump());
    std::string out, err;
    EXPECT_EQ(runPull({"--settings", (dir.path() / "missing.json").string()}, out, err), 1);
    EXPECT_NE(err.find("missing.json: cannot be read"), std::string::npos) << err;
    EXPECT_EQ(runPull({"--bogus"}, out, err), 2);

    ASSERT_EQ(runPull({"--settings", file.string(), "--db", (dir.path() / "pulled.db").string()}, out, err), 0) << err;
    EXPECT_EQ(out,
              "settings: " + file.string() +
                  "\nmods: 3 records stored\ncars: 2 records stored\ntracks: 4 records stored\nmaps: 1 records stored\n"
                  "servers: 5 records stored\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "pulled.db"));
    EXPECT_TRUE(log.contains("good job first open token  "));

    EXPECT_EQ(runPull({"--settings", file.string(), "--db", "/no/such/dir/x.db"}, out, err), 1);
    EXPECT_NE(err.find("the folder /no/such/dir does not exist"), std::string::npos) << err;

    // Every reply now comes long after its attempt gave up (0.2 s; 0.2 s between attempts), in
    // an attempt of a later document: it must neither count for that attempt nor keep its
    // request alive.
    catalogserver::FaultSwitches slow;
    slow.latencyMs = 2000;
    server->setFaults(slow);
    log.clear();
    EXPECT_EQ(
        runPull({"--settings", file.string(), "--db", (dir.path() / "slow.db").string(), "--timeout", "0.2"}, out, err),
        1);
    EXPECT_EQ(out, "settings: " + file.string() +
                       "\nmods: failed\ncars: failed\ntracks: failed\nmaps: failed\nservers: failed\n");
    // Each abandoned request ends as cancelled (tracks logs with a leading space).
    auto cancelled = [&] {
        return log.countStartingWith("Error downloading file: Optional(Error Domain=NSURLErrorDomain Code=-999") +
               log.countStartingWith(" Error downloading file: Optional(Error Domain=NSURLErrorDomain Code=-999");
    };
    ASSERT_TRUE(waitFor([&] { return cancelled() == 15; })) << cancelled();
    EXPECT_TRUE(platform::URLSession::shared().allTasks().empty());
}

}  // namespace
