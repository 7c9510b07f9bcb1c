// velmora-catalog pull: the app's own Dropbox session and content loading, headless. Obtains an
// access token as the app does at start-up, loads the four category documents and the servers
// document into the stores and prints how many records each store then holds.
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>

#include "app/data/ContentDatabase.h"
#include "app/remote/ApiManagerSender.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/remote/RemoteContentSettings.h"
#include "platform/foundation/RunLoop.h"
#include "tools/catalog/CatalogCommand.h"

namespace velmora::catalog {

namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 3;
constexpr double kRetryDelaySeconds = 1.0;

struct PullArguments {
    std::optional<fs::path> settings;
    std::optional<fs::path> database;
    double timeoutSeconds = 30;
};

std::optional<PullArguments> parse(std::span<const std::string_view> arguments, std::ostream& err) {
    PullArguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view a = arguments[i];
        if ((a == "--settings" || a == "--db" || a == "--timeout") && i + 1 < arguments.size()) {
            const std::string value(arguments[++i]);
            if (a == "--settings") parsed.settings = value;
            else if (a == "--db") parsed.database = value;
            else {
                try {
                    parsed.timeoutSeconds = std::stod(value);
                } catch (const std::exception&) {
                    parsed.timeoutSeconds = -1;
                }
                if (parsed.timeoutSeconds <= 0) {
                    err << "velmora-catalog: --timeout needs a number of seconds\n";
                    return std::nullopt;
                }
            }
        } else {
            err << "usage:\n" << pullCommand().usage << "\n";
            return std::nullopt;
        }
    }
    return parsed;
}

// Runs the main run loop until `condition` holds or `timeout` passes; conditions set on the
// loader's thread are seen within a few milliseconds.
bool runMainLoopUntil(const std::function<bool()>& condition, double timeout) {
    const auto deadline = std::chrono::steady_clock::now() + platform::seconds(timeout);
    while (std::chrono::steady_clock::now() < deadline)
        if (platform::RunLoop::main().runUntil(condition, platform::seconds(0.01))) return true;
    return condition();
}

// The app's session: one attempt now and one a second while there is no client, as the
// connectivity monitor does while the network is up.
bool obtainClient(DropBoxFileManagementController& controller, double timeout) {
    const auto deadline = std::chrono::steady_clock::now() + platform::seconds(timeout);
    while (std::chrono::steady_clock::now() < deadline) {
        controller.refreshAccessToken();
        if (runMainLoopUntil([&] { return controller.isDropBoxInitialized(); }, 1.0)) return true;
    }
    return controller.isDropBoxInitialized();
}

// One load with retries; the count of stored records, or nothing.
std::optional<std::size_t> load(const std::function<void(std::function<void(std::size_t)>, std::function<void()>)>& start,
                                double timeout) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) platform::RunLoop::main().runUntil([] { return false; }, platform::seconds(kRetryDelaySeconds));
        bool done = false;
        std::optional<std::size_t> count;
        start([&](std::size_t n) { count = n, done = true; }, [&] { done = true; });
        if (!runMainLoopUntil([&] { return done; }, timeout)) continue;
        if (count) return count;
    }
    return std::nullopt;
}

int runPull(std::span<const std::string_view> arguments, std::ostream& out, std::ostream& err) {
    auto parsed = parse(arguments, err);
    if (!parsed) return usageError;

    std::string problem;
    fs::path chosen;
    auto settings = RemoteContentSettings::resolve(parsed->settings, &problem, &chosen);
    if (!settings) {
        err << "velmora-catalog: settings: " << problem << "\n";
        return failure;
    }
    if (parsed->database) {
        std::string dbProblem = platform::ObjectDatabase::problemWithFile(ContentDatabase::configuration(*parsed->database));
        if (!dbProblem.empty()) {
            err << "velmora-catalog: cannot use the database " << parsed->database->string() << ": " << dbProblem << "\n";
            return failure;
        }
        ContentDatabase::useFile(*parsed->database);
    }

    platform::RunLoop::main();  // this thread is the main thread
    DropBoxFileManagementController::configureShared(*settings);
    DropBoxFileManagementController& controller = DropBoxFileManagementController::shared();
    out << "settings: " << chosen.string() << "\n";
    if (!obtainClient(controller, parsed->timeoutSeconds)) {
        err << "velmora-catalog: no access token from " << settings->tokenEndpoint << " within " << parsed->timeoutSeconds
            << " s\n";
        return failure;
    }

    ApiManagerSender sender;
    bool allStored = true;
    auto report = [&](std::string_view name, const std::optional<std::size_t>& count) {
        if (count) {
            out << name << ": " << *count << " records stored\n";
        } else {
            out << name << ": failed\n";
            allStored = false;
        }
    };
    for (EnhancementDetailScreenTypeEnum category : allCategories) {
        report(categoryName(category), load(
                                           [&](auto onCount, auto onFailure) {
                                               sender.fetchContent(
                                                   category, [onCount](std::vector<MainStruct> items) { onCount(items.size()); },
                                                   [onFailure](const platform::Error&) { onFailure(); });
                                           },
                                           parsed->timeoutSeconds));
    }
    report("servers", load(
                          [&](auto onCount, auto onFailure) {
                              sender.fetchServers([onCount](std::vector<ServerENT> servers) { onCount(servers.size()); },
                                                  [onFailure](const platform::Error&) { onFailure(); });
                          },
                          parsed->timeoutSeconds));
    return allStored ? success : failure;
}

}  // namespace

const CatalogCommand& pullCommand() {
    static const CatalogCommand command{
        "pull",
        "velmora-catalog pull [--settings FILE] [--db PATH] [--timeout SECONDS]   sync the five documents from Dropbox "
        "into the stores",
        &runPull,
    };
    return command;
}

}  // namespace velmora::catalog
