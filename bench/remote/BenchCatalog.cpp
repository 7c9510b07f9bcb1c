/*
 * Builds a throw-away catalog for the benchmarks: a randomly named directory under the temp
 * directory, filled with seeded random files and served over loopback by an in-process catalog
 * server. It also gives app settings and a connected controller aimed at that server. Call order
 * matters: construct, write files, start(), then settings() or connectedController(), because
 * those read the server's base URL. The destructor stops the server and deletes the directory.
 */
#include "bench/remote/BenchCatalog.h"

#include <fstream>
#include <random>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace remotebench {

namespace {
constexpr const char* kAppKey = "benchkey0000001";
constexpr const char* kAppSecret = "benchsecret0001";
constexpr const char* kRefresh = "BenchRefreshToken000000000000000000000000000000000000000000000001";
}  // namespace

BenchCatalog::BenchCatalog() {
    std::random_device rd;
    // The name comes from random_device, so concurrent runs get separate directories.
    root_ = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(rd()));
    std::filesystem::create_directories(root_);
}

BenchCatalog::~BenchCatalog() {
    if (server_) server_->stop();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void BenchCatalog::writeFile(const std::string& path, std::size_t size, std::uint32_t seed) {
    // substr(1) drops the leading slash, so "/mods/a.zip" lands at root_/mods/a.zip; the path must
    // start with one character to drop.
    const auto file = root_ / path.substr(1);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> chunk(1 << 17);  // 1 MiB
    // Each pass fills 2^17 64-bit words, 1 MiB, and writes as much of it as is still needed; a 150
    // KiB file takes one pass that writes 153600 bytes.
    for (std::size_t written = 0; written < size;) {
        for (auto& word : chunk) word = random();
        const std::size_t n = std::min(size - written, chunk.size() * sizeof(std::uint64_t));
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
        written += n;
    }
}

bool BenchCatalog::start() {
    catalogserver::ServerSettings s;
    s.appKey = kAppKey;
    s.appSecret = kAppSecret;
    s.refreshTokens = {kRefresh};
    server_ = std::make_unique<catalogserver::CatalogServer>(root_, s);
    // Port 0 lets the system pick a free port on the loopback address.
    return server_->start("127.0.0.1", 0);
}

velmora::RemoteContentSettings BenchCatalog::settings() const {
    velmora::RemoteContentSettings s;
    s.appKey = kAppKey;
    s.appSecret = kAppSecret;
    s.authorizationCode = "unused";
    s.fallbackRefreshToken = kRefresh;
    s.tokenEndpoint = server_->baseUrl() + "/oauth2/token";
    s.apiHost = server_->baseUrl();
    s.contentHost = server_->baseUrl();
    return s;
}

bool runMainLoopUntil(const std::function<bool()>& condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + platform::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline)
        if (platform::RunLoop::main().runUntil(condition, platform::seconds(0.005))) return true;
    return condition();
}

std::unique_ptr<velmora::DropBoxFileManagementController> connectedController(BenchCatalog& catalog,
                                                                              platform::URLSession& session,
                                                                              platform::UserDefaults& defaults) {
    auto controller = std::make_unique<velmora::DropBoxFileManagementController>(catalog.settings(), defaults, session);
    controller->refreshAccessToken();
    // Returns nullptr when the client is not set up within 30 seconds.
    if (!runMainLoopUntil([&] { return controller->isDropBoxInitialized(); }, 30)) return nullptr;
    return controller;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace remotebench
