#pragma once
// A throw-away catalog served by an in-process local catalog server, for the benchmarks.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/remote/DropBoxFileManagementController.h"
#include "tools/catalog-server/CatalogServer.h"

namespace remotebench {

class BenchCatalog {
public:
    BenchCatalog();
    ~BenchCatalog();

    const std::filesystem::path& root() const { return root_; }
    // Writes `size` bytes of incompressible data at the Dropbox path `path`.
    void writeFile(const std::string& path, std::size_t size, std::uint32_t seed);
    bool start();
    catalogserver::CatalogServer& server() { return *server_; }
    // Settings that point the app at this server.
    velmora::RemoteContentSettings settings() const;

private:
    std::filesystem::path root_;
    std::unique_ptr<catalogserver::CatalogServer> server_;
};

// Runs the main run loop until `condition` holds (checked every few milliseconds) or `seconds`.
bool runMainLoopUntil(const std::function<bool()>& condition, double seconds);

// Makes a controller on `session` with a client for `catalog` (false when no token came).
std::unique_ptr<velmora::DropBoxFileManagementController> connectedController(BenchCatalog& catalog,
                                                                              platform::URLSession& session,
                                                                              platform::UserDefaults& defaults);

double secondsSince(std::chrono::steady_clock::time_point start);

}  // namespace remotebench
