// velmora-catalog pull: the app's own Dropbox session and content loading, headless. Obtains an
// access token as the app does at start-up, loads the four category documents and the servers
// document into the stores and prints how many records each store then holds.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>

#include "app/data/ContentDatabase.h"
#include "app/remote/ApiManagerSender.h"
#include "app/remote/DropBoxFileManagementController.h"
#include "app/remote/RemoteContentSettings.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "tools/catalog/CatalogCommand.h"
#include "tools/catalog/CatalogKinds.h"

namespace velmora::catalog {

namespace {

namespace fs = std::filesystem;

constexpr int kAttempts = 3;
// Between attempts; shorter when an attempt may take less.
constexpr double kRetryDelaySeconds = 1.0;
constexpr double kTokenSeconds = 10.0;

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
            if (a == "--settings")
                parsed.settings = value;
            else if (a == "--db")
                parsed.database = value;
            else {
                try {
                    parsed.timeoutSeconds = std::stod(value);
                } catch (const std::exception&) {
                    parsed.timeoutSeconds = -1;
                }
                if (!(parsed.timeoutSeconds > 0 && parsed.timeoutSeconds <= 86400)) {  // NaN included
                    err << "velmora-catalog: --timeout needs a number of seconds up to 86400\n";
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
// connectivity monitor does while the network is up. The first contact gets at least
// kTokenSeconds, whatever the time an attempt may take.
bool obtainClient(DropBoxFileManagementController& controller, double timeout) {
    const auto deadline = std::chrono::steady_clock::now() + platform::seconds(std::max(timeout, kTokenSeconds));
    while (std::chrono::steady_clock::now() < deadline) {
        controller.refreshAccessToken();
        if (runMainLoopUntil([&] { return controller.isDropBoxInitialized(); }, 1.0)) return true;
    }
    return controller.isDropBoxInitialized();
}

// What one attempt learns. Shared with the attempt's closures, so that a reply that comes after
// its attempt gave up writes only here and never reaches a later attempt. Main thread only: the
// document completions run on the main queue.
struct AttemptState {
    bool done = false;
    std::optional<std::size_t> count;
};

// Requests still in flight when an attempt gives up are cancelled: nothing waits for them, and
// their buffers would otherwise live until the server ends them.
void cancelAbandonedRequests() {
    for (const auto& task : platform::URLSession::shared().allTasks()) task->cancel();
}

using StartLoad = std::function<void(std::function<void(std::size_t)> onCount, std::function<void()> onFailure)>;

// One load with retries; the count of stored records, or nothing.
std::optional<std::size_t> load(const StartLoad& start, double timeout) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0)
            platform::RunLoop::main().runUntil([] { return false; },
                                               platform::seconds(std::min(kRetryDelaySeconds, timeout)));
        auto state = std::make_shared<AttemptState>();
        start([state](std::size_t n) { state->count = n, state->done = true; }, [state] { state->done = true; });
        if (!runMainLoopUntil([&] { return state->done; }, timeout)) {
            cancelAbandonedRequests();
            continue;
        }
        if (state->count) return state->count;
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
        if (std::string folderProblem; !databaseFolderExists(*parsed->database, folderProblem)) {
            err << "velmora-catalog: " << folderProblem << "\n";
            return failure;
        }
        std::string dbProblem =
            platform::ObjectDatabase::problemWithFile(ContentDatabase::configuration(*parsed->database));
        if (!dbProblem.empty()) {
            err << "velmora-catalog: cannot use the database " << parsed->database->string() << ": " << dbProblem
                << "\n";
            return failure;
        }
        ContentDatabase::useFile(*parsed->database);
    }

    platform::RunLoop::main();  // this thread is the main thread
    DropBoxFileManagementController::configureShared(*settings);
    DropBoxFileManagementController& controller = DropBoxFileManagementController::shared();
    out << "settings: " << chosen.string() << "\n";
    if (!obtainClient(controller, parsed->timeoutSeconds)) {
        err << "velmora-catalog: no access token from " << settings->tokenEndpoint << " within "
            << std::max(parsed->timeoutSeconds, kTokenSeconds) << " s\n";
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
                                                   category,
                                                   [onCount](std::vector<MainStruct> items) { onCount(items.size()); },
                                                   [onFailure](const platform::Error&) { onFailure(); });
                                           },
                                           parsed->timeoutSeconds));
    }
    report("servers", load(
                          [&](auto onCount, auto onFailure) {
                              sender.fetchServers(
                                  [onCount](std::vector<ServerENT> servers) { onCount(servers.size()); },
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
