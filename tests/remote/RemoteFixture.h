/*
 * Gives the remote tests a shared setup: a temporary folder that holds the catalog, the user
 * defaults and the database, a catalog server on a free loopback port, and a controller whose
 * settings point at that server. Tests lay out files under root with writeCategory or
 * writeServers, then call startServer, which builds the controller, and optionally startSession to
 * obtain a client. waitFor and drainMainQueue drive the main run loop, where the controller
 * delivers document completions. TearDown destroys the controller before the session and stops the
 * server last.
 */
#pragma once
// A local catalog server on 127.0.0.1 over a small catalog written by the test, with a
// controller, user defaults and database of the test's own in a temporary folder.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>

#include "app/data/ContentDatabase.h"
#include "app/data/ContentDocuments.h"
#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"

namespace remotetest {

// The server's settings and the controller's use the same credentials, so the server accepts the
// controller's token requests.
inline constexpr const char* kAppKey = "k3yfortests0001";
inline constexpr const char* kAppSecret = "s3cretfortest01";
inline constexpr const char* kCode = "TestAuthorizationCode0123456789abcdefghijkl";
inline constexpr const char* kFallback = "FallbackRefreshToken0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";

// Runs the main run loop until `condition` holds; conditions set on other threads are seen
// within a few milliseconds. False after `timeout`.
inline bool waitFor(const std::function<bool()>& condition, platform::Duration timeout = platform::seconds(20)) {
    // Runs the loop in 10 ms slices, so a condition set on another thread is checked again often.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
        if (platform::RunLoop::main().runUntil(condition, platform::seconds(0.01))) return true;
    // One last check at the deadline, so a condition that became true during the final slice still
    // counts.
    return condition();
}

// Runs what the main queue holds now and what arrives within `quiet`.
inline void drainMainQueue(platform::Duration quiet = platform::seconds(0.2)) {
    // A condition that never holds makes runUntil run for the whole quiet period.
    platform::RunLoop::main().runUntil([] { return false; }, quiet);
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The key names each category uses for its items; the final return is reached only for a value
// outside the switch.
inline velmora::ItemKeySet keysOf(velmora::EnhancementDetailScreenTypeEnum category) {
    using E = velmora::EnhancementDetailScreenTypeEnum;
    switch (category) {
    case E::mops: return velmora::MopssesCodingCustomKeys;
    case E::cars: return velmora::NewCarableCodinkKey;
    case E::tracks: return velmora::TracksKeyForDecodable;
    case E::сartographic: return velmora::CodingMapsCustomKey;
    }
    return velmora::MopssesCodingCustomKeys;
}

// {"<outer>": {"<inner>": items}} of the category's document.
inline nlohmann::json categoryDocument(velmora::EnhancementDetailScreenTypeEnum category, nlohmann::json items) {
    using E = velmora::EnhancementDetailScreenTypeEnum;
    switch (category) {
    case E::mops: return {{"mods", {{"mods", items}}}};
    case E::cars: return {{"mods", {{"cars", items}}}};
    case E::tracks: return {{"tracks", {{"tracks", items}}}};
    case E::сartographic: return {{"maps", {{"maps", items}}}};
    }
    return {};
}

// The bytes differ for each id, so a test can tell which file arrived.
inline std::string previewBytes(const std::string& id) { return "\x89PNG preview of " + id; }
inline std::string archiveBytes(const std::string& id) {
    // 1000 filler bytes make each archive about a kilobyte, which is above a small archive
    // ceiling.
    return "PK\x03\x04 archive of " + id + std::string(1000, 'z');
}

// Writes `count` items (ids "<name>-<first>" ...) with their previews and archives.
inline void writeCategory(const std::filesystem::path& root, velmora::EnhancementDetailScreenTypeEnum category,
                          int count, int first = 0) {
    const auto keys = keysOf(category);
    const std::string name(velmora::categoryName(category));
    nlohmann::json items = nlohmann::json::array();
    // Items with an even index are marked Last added; with count 3, ids 0 and 2 are true and id 1
    // is false.
    for (int i = first; i < first + count; ++i) {
        const std::string id = name + "-" + std::to_string(i);
        items.push_back({{std::string(keys.image), id + ".png"},
                         {std::string(keys.title), "Title " + id},
                         {std::string(keys.description), "About " + id},
                         {std::string(keys.file), id + ".zip"},
                         {"Last added", i % 2 == 0}});
        writeFile(root / name / (id + ".png"), previewBytes(id));
        writeFile(root / name / (id + ".zip"), archiveBytes(id));
    }
    // The document's folder is folder(category) without its first character, which makes it
    // relative to root.
    writeFile(root / std::string(velmora::folder(category)).substr(1) / "content.json",
              categoryDocument(category, items).dump());
}

inline void writeServers(const std::filesystem::path& root, int count) {
    nlohmann::json servers = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        servers.push_back({{"iolh", "Server " + std::to_string(i)},
                           {"ij39bf", "EU"},
                           {"jluyvx9v", "10.0.0." + std::to_string(i) + ":7777"}});
    writeFile(root / "servers" / "content.json", nlohmann::json{{"characters", {{"servers", servers}}}}.dump());
}

class RemoteFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Touches the main run loop first, so it is set up on the test's thread before any other
        // call.
        platform::RunLoop::main();
        root = dir.path() / "catalog";
        std::filesystem::create_directories(root);
        // Points the content database at a file in this test's temporary folder, so tests do not
        // share one database.
        velmora::ContentDatabase::useFile(dir.path() / "default.db");
        serverSettings.appKey = kAppKey;
        serverSettings.appSecret = kAppSecret;
        serverSettings.authorizationCodes = {kCode};
        serverSettings.refreshTokens = {kFallback};
    }
    void TearDown() override {
        // Destroys the controller before the session it was built on, and stops the server only
        // after both are gone.
        controller.reset();
        session.reset();
        if (server) server->stop();
    }

    // Starts the server and makes the controller (its settings point at the server).
    void startServer() {
        server = std::make_unique<catalogserver::CatalogServer>(root, serverSettings);
        // Port 0 lets the system pick a free port; baseUrl then reports it.
        ASSERT_TRUE(server->start("127.0.0.1", 0));
        makeController();
    }
    void makeController() {
        settings.appKey = kAppKey;
        settings.appSecret = kAppSecret;
        settings.authorizationCode = kCode;
        settings.fallbackRefreshToken = kFallback;
        settings.tokenEndpoint = server->baseUrl() + "/oauth2/token";
        settings.apiHost = server->baseUrl();
        settings.contentHost = server->baseUrl();
        // Reuses an existing session, so a test that replaced the session keeps its own.
        if (!session) session = std::make_unique<platform::URLSession>();
        // Built after settings are filled in, so changes a test makes to settings before
        // startServer reach this controller.
        controller = std::make_unique<velmora::DropBoxFileManagementController>(settings, defaults, *session);
    }
    // Obtains a client and forgets the log lines that took.
    void startSession() {
        controller->refreshAccessToken();
        // Waits for the client; the clear that follows leaves only the test's own lines in the
        // log.
        ASSERT_TRUE(waitFor([&] { return controller->isDropBoxInitialized(); }));
        log.clear();
    }

    testsupport::TemporaryFolder dir;
    std::filesystem::path root;
    // Initialised from dir, which is declared above it, so the folder exists first.
    platform::UserDefaults defaults{dir.path() / "defaults.json"};
    catalogserver::ServerSettings serverSettings;
    velmora::RemoteContentSettings settings;
    std::unique_ptr<catalogserver::CatalogServer> server;
    std::unique_ptr<platform::URLSession> session;
    std::unique_ptr<velmora::DropBoxFileManagementController> controller;
    platform::LogCapture log;
};

}  // namespace remotetest
