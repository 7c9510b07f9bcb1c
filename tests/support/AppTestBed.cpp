/*
 * Makes the per-test folders in the constructor. One of three catalog choices sets catalog_, and
 * serve() then starts a catalog server on that folder and writes the app settings pointing at it.
 * The server's callback fills the request log, which is read or drained under a mutex. catalog_
 * must be chosen before serve(), since the server is built on it, and the settings file exists
 * only after serve() succeeds.
 */
#include "tests/support/AppTestBed.h"

#include <stdlib.h>

#include <fstream>

#include "app/data/ContentDatabase.h"

namespace testsupport {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kDemoResources = fs::path(VELMORA_SOURCE_DIR) / "resources" / "demo";

// Made by the CTest fixture catalog_flow_demo_catalog (tests/catalog).
const fs::path kSharedDemoCatalog = VELMORA_FLOW_DEMO_CATALOG;

// The shared catalog counts as made only when both the mods and the servers documents are there;
// otherwise the bed generates its own.
bool sharedDemoCatalogMade() {
    return fs::exists(kSharedDemoCatalog / "mods" / "content.json") &&
           fs::exists(kSharedDemoCatalog / "servers" / "content.json");
}

}  // namespace

fs::path flowFile(std::string_view name) {
    return fs::path(VELMORA_SOURCE_DIR) / "app" / "flows" / (std::string(name) + ".yaml");
}

std::size_t occurrences(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    // An empty `what` gives 0 instead of an endless loop.
    if (what.empty()) return 0;
    // Overlapping matches count: "aa" in "aaa" gives 2, since each search starts one past the last
    // hit.
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// catalog_ starts as folder()/catalog, which exists only once a catalog is generated or copied
// into it.
AppTestBed::AppTestBed(std::string_view name) : folder_(name), catalog_(folder_ / "catalog") {
    for (const fs::path& sub : {dataFolder(), runtimeFolder(), downloadsFolder(), out()}) fs::create_directories(sub);
}

AppTestBed::~AppTestBed() {
    if (server_) server_->stop();
}

bool AppTestBed::useSharedDemoCatalog() {
    if (sharedDemoCatalogMade()) {
        catalog_ = kSharedDemoCatalog;
        return true;
    }
    return generateCatalog({});
}

bool AppTestBed::copyDemoCatalog() {
    catalog_ = folder_ / "catalog";
    if (!sharedDemoCatalogMade()) return generateCatalog({});
    std::error_code ec;
    // Copies recursively into the bed's own folder, so the test can change the copy without
    // touching the shared catalog; any copy error returns false.
    fs::copy(kSharedDemoCatalog, catalog_, fs::copy_options::recursive, ec);
    return !ec;
}

bool AppTestBed::generateCatalog(const democatalog::GeneratorOptions& options) {
    catalog_ = folder_ / "catalog";
    return democatalog::generateDemoCatalog(catalog_, options).ok;
}

bool AppTestBed::serve(std::string* problem) {
    auto settings = catalogserver::loadSettings(kDemoResources / "server-settings.json", problem);
    if (!settings) return false;
    server_ = std::make_unique<catalogserver::CatalogServer>(catalog_, *settings);
    // The callback appends under requestsMutex_, the same lock that requests() and takeRequests()
    // take.
    server_->setRequestLog([this](const std::string& line) {
        std::lock_guard lock(requestsMutex_);
        requests_ += line + "\n";
    });
    // Port 0 lets the system choose a free port; baseUrl() is read afterwards for the address.
    if (!server_->start("127.0.0.1", 0)) {
        if (problem) *problem = "the catalog server cannot listen on 127.0.0.1";
        return false;
    }
    // The demo catalog's credentials, with this server's address.
    json app = json::parse(readFile(kDemoResources / "app-settings.json"));
    app["tokenEndpoint"] = server_->baseUrl() + "/oauth2/token";
    app["apiHost"] = app["contentHost"] = server_->baseUrl();
    writeSettings(app);
    return true;
}

// A file that cannot be parsed gives a discarded json value instead of an exception.
json AppTestBed::settings() const { return json::parse(readFile(settingsFile()), nullptr, false); }

void AppTestBed::writeSettings(const json& settings) const { std::ofstream(settingsFile()) << settings.dump(); }

std::string AppTestBed::requests() const {
    std::lock_guard lock(requestsMutex_);
    return requests_;
}

std::string AppTestBed::takeRequests() {
    std::lock_guard lock(requestsMutex_);
    // Returns the log and leaves it empty, so each take covers only the requests since the
    // previous one.
    return std::exchange(requests_, {});
}

void AppTestBed::useInThisProcess() const {
    ::setenv("VELMORA_SETTINGS", settingsFile().c_str(), 1);
    ::setenv("VELMORA_DATA_DIR", dataFolder().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder().c_str(), 1);
    ::setenv("XDG_DOWNLOAD_DIR", downloadsFolder().c_str(), 1);
    // The store's file is set last, after the environment points at these folders.
    openStore();
}

void AppTestBed::openStore() const {
    velmora::ContentDatabase::useFile(dataFolder() / velmora::ContentDatabase::defaultFileName);
}

json AppTestBed::tree(std::string_view name) const {
    return json::parse(readFile(out() / (std::string(name) + ".json")), nullptr, false);
}

}  // namespace testsupport
