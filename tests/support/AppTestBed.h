#pragma once
// What a test of the whole app runs on: a folder of its own holding the data folder (the store
// and the user defaults), the runtime folder (the app's archive folder lies under it), a
// Downloads folder and the flows' output; a local catalog server on 127.0.0.1 (a port of its
// own) serving a catalog folder, each request it answers kept in a log; and the app's settings
// file, the demo catalog's credentials pointed at that server. The app then runs either in the
// test process (useInThisProcess) or as the velmora program (AppProgram.h) on the same folders.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"
#include "tools/demo-catalog/DemoCatalog.h"

namespace testsupport {

// The flows of app/flows.
std::filesystem::path flowFile(std::string_view name);
// How often `what` occurs in `text`.
std::size_t occurrences(std::string_view text, std::string_view what);
std::string readFile(const std::filesystem::path& path);

class AppTestBed {
public:
    // `name` goes into the folder's name.
    explicit AppTestBed(std::string_view name);
    ~AppTestBed();  // stops the server
    AppTestBed(const AppTestBed&) = delete;
    AppTestBed& operator=(const AppTestBed&) = delete;

    // The catalog to serve, chosen before serve(). The demo catalog that the suite makes once
    // per run (the CTest fixture catalog_flow_demo_catalog) is read where it lies, or copied
    // into catalog() when the test changes it; either is made here when the fixture did not
    // run. A catalog of the generator's own options, or one written by hand into catalog(),
    // serves a test that needs other items.
    bool useSharedDemoCatalog();
    bool copyDemoCatalog();
    bool generateCatalog(const democatalog::GeneratorOptions& options);
    // The folder served: the shared demo catalog, or folder()/catalog.
    const std::filesystem::path& catalog() const { return catalog_; }

    // Starts the server on catalog() and writes the settings file; false (with `problem`) when
    // the server's settings cannot be read or the server cannot listen.
    bool serve(std::string* problem = nullptr);
    catalogserver::CatalogServer& server() { return *server_; }
    std::string baseUrl() const { return server_->baseUrl(); }
    // The settings file's content, and a new one (for members the default leaves out).
    nlohmann::json settings() const;
    void writeSettings(const nlohmann::json& settings) const;

    // The server's request log, one line per request, and the same taken (the log starts anew).
    std::string requests() const;
    std::string takeRequests();
    std::size_t requestsFor(std::string_view text) const { return occurrences(requests(), text); }

    // The app in this test process on these folders: VELMORA_SETTINGS, VELMORA_DATA_DIR,
    // XDG_RUNTIME_DIR and XDG_DOWNLOAD_DIR in the environment, and the store's file.
    void useInThisProcess() const;
    // Only the store's file, to read and change the store the program keeps.
    void openStore() const;

    const TemporaryFolder& folder() const { return folder_; }
    std::filesystem::path dataFolder() const { return folder_ / "data"; }
    std::filesystem::path runtimeFolder() const { return folder_ / "run"; }
    std::filesystem::path archiveFolder() const { return runtimeFolder() / "velmora" / "archives"; }
    std::filesystem::path downloadsFolder() const { return folder_ / "downloads"; }
    std::filesystem::path settingsFile() const { return folder_ / "settings.json"; }
    // Where flows write their screenshots and view trees.
    std::filesystem::path out() const { return folder_ / "out"; }
    // A view tree a flow dumped into out() (a discarded value when there is none).
    nlohmann::json tree(std::string_view name) const;

private:
    TemporaryFolder folder_;
    std::filesystem::path catalog_;
    std::unique_ptr<catalogserver::CatalogServer> server_;
    mutable std::mutex requestsMutex_;
    std::string requests_;  // GUARDED_BY(requestsMutex_)
};

}  // namespace testsupport
