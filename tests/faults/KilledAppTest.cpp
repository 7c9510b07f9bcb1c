// The velmora program killed with SIGKILL in the middle of each of its writes (a content merge,
// a picture written back into the store, a favourite, an archive), then started again. The
// moment is exact, not a matter of timing: with VELMORA_STOP_AT naming a stop point the program
// stops itself there (SIGSTOP, inside the open transaction or between the two halves of the
// archive), and the test kills it stopped. Afterwards the store opens as it is, favourites set
// before the kill are still set, the interrupted write left nothing half-done, no file sits
// under the archive's name, and the restarted program does the same work to the end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/data/ContentDatabase.h"
#include "app/data/ContentDocumentDecoder.h"
#include "app/data/ItemStoreService.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"
#include "tools/demo-catalog/DemoCatalog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Category = velmora::EnhancementDetailScreenTypeEnum;

const std::string kVelmora = std::string(VELMORA_BINARY_DIR) + "/app/velmora";
const fs::path kFlows = fs::path(VELMORA_SOURCE_DIR) / "app" / "flows";
const fs::path kResources = fs::path(VELMORA_SOURCE_DIR) / "resources" / "demo";
constexpr const char* kItem = "night_tyre_model";
constexpr const char* kFavourite = "drift_damage_model";
constexpr const char* kCarFavourite = "lumen_strada_sport_74";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Kill {
    const char* name;
    const char* stopPoint;
    const char* screen;      // "catalog" or "detail"
    const char* killedFlow;  // the flow during which the program stops
    bool storeFilled;        // the mods store holds the document before the killed run
};
void PrintTo(const Kill& kill, std::ostream* out) { *out << kill.name; }

const Kill kKills[] = {
    {"contentMerge", "content-merge", "catalog", "catalog-first-launch", false},
    {"pictureWriteBack", "picture-write", "detail", "detail-download", true},
    {"favouriteWrite", "favourite-write", "detail", "detail-favourite", true},
    {"archiveDownload", "archive-write", "detail", "detail-download", true},
};

class KilledApp : public ::testing::TestWithParam<Kill> {
protected:
    void SetUp() override {
        const fs::path made = VELMORA_FLOW_DEMO_CATALOG;
        if (fs::exists(made / "mods" / "content.json")) {
            fs::copy(made, catalog_, fs::copy_options::recursive);
        } else {
            ASSERT_TRUE(democatalog::generateDemoCatalog(catalog_, {}).ok);
        }
        for (const char* sub : {"data", "run", "downloads", "out"}) fs::create_directories(folder_ / sub);
        auto settings = catalogserver::loadSettings(kResources / "server-settings.json");
        ASSERT_TRUE(settings);
        server_ = std::make_unique<catalogserver::CatalogServer>(catalog_, *settings);
        ASSERT_TRUE(server_->start("127.0.0.1", 0));
        json app = json::parse(readFile(kResources / "app-settings.json"));
        app["tokenEndpoint"] = server_->baseUrl() + "/oauth2/token";
        app["apiHost"] = app["contentHost"] = server_->baseUrl();
        std::ofstream(folder_ / "settings.json") << app.dump();

        ::setenv("LANGUAGE", "en", 1);
        ::setenv("VELMORA_NETWORK", "wifi", 1);
        ::setenv("VELMORA_SETTINGS", (folder_ / "settings.json").c_str(), 1);
        ::setenv("VELMORA_DATA_DIR", (folder_ / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
        ::setenv("XDG_DOWNLOAD_DIR", (folder_ / "downloads").c_str(), 1);
        ::unsetenv("VELMORA_STOP_AT");
        velmora::ContentDatabase::useFile(folder_ / "data" / velmora::ContentDatabase::defaultFileName);
    }
    void TearDown() override {
        if (server_) server_->stop();
    }

    // Starts velmora on the kill's screen with a flow; its output goes to `log`.
    pid_t start(const std::string& flow, const fs::path& log) {
        std::vector<std::string> args = {kVelmora, "--screen", GetParam().screen, "--category", "mops"};
        if (std::string(GetParam().screen) == "detail") args.insert(args.end(), {"--item", kItem});
        args.insert(args.end(), {"--flow", (kFlows / (flow + ".yaml")).string(), "--headless", "--device", "phone",
                                 "--out", (folder_ / "out").string()});
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, kVelmora.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(failed, 0) << kVelmora;
        return failed ? -1 : pid;
    }

    // Waits for the program to stop or end (a ceiling of real time only against a hang).
    static int waitForStopOrExit(pid_t pid) {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t seen = ::waitpid(pid, &status, WUNTRACED | WNOHANG);
            if (seen == pid) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "velmora neither stopped nor ended within 3 minutes";
        return status;
    }

    // The killed run: stopped at the kill's stop point, then killed.
    void runAndKill() {
        ::setenv("VELMORA_STOP_AT", GetParam().stopPoint, 1);
        const fs::path log = folder_ / "killed.log";
        const pid_t pid = start(GetParam().killedFlow, log);
        ::unsetenv("VELMORA_STOP_AT");
        ASSERT_GT(pid, 0);
        const int status = waitForStopOrExit(pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "velmora did not stop at " << GetParam().stopPoint << ":\n" << readFile(log);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int end = 0;
        ASSERT_EQ(::waitpid(pid, &end, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(end) && WTERMSIG(end) == SIGKILL);
        EXPECT_NE(readFile(log).find(std::string("Stopped at ") + GetParam().stopPoint), std::string::npos);
    }

    // A run to its end; the flow must pass.
    std::string runToTheEnd(const std::string& flow) {
        const fs::path log = folder_ / "restarted.log";
        const pid_t pid = start(flow, log);
        if (pid <= 0) return {};
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string output = readFile(log);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("Flow passed (headless)"), std::string::npos) << output;
        return output;
    }

    std::vector<velmora::MainStruct> stored(Category category = Category::mops) {
        return velmora::itemStoreService(category).fetchAllItems();
    }
    std::optional<velmora::MainStruct> storedItem(const std::string& id, Category category = Category::mops) {
        for (auto& item : stored(category))
            if (item.id == id) return item;
        return std::nullopt;
    }
    std::vector<velmora::MainStruct> document(const char* folder) {
        auto decoded = velmora::decodeItems(folder == std::string("cars") ? Category::cars : Category::mops,
                                            readFile(catalog_ / folder / "content.json"));
        EXPECT_TRUE(decoded.ok());
        return decoded.ok() ? decoded.value() : std::vector<velmora::MainStruct>{};
    }
    bool favourite(const std::string& id, Category category = Category::mops) {
        auto item = storedItem(id, category);
        return item && item->isFavorite.value_or(false);
    }
    fs::path archiveFolder() const { return folder_ / "run" / "velmora" / "archives"; }

    testsupport::TemporaryFolder folder_{"killed-app"};
    const fs::path catalog_ = folder_ / "catalog";
    std::unique_ptr<catalogserver::CatalogServer> server_;
};

TEST_P(KilledApp, RestartFindsTheStoreWholeAndNothingHalfWritten) {
    // Before: the cars with a favourite, and (but for the first merge) the mods with one.
    velmora::itemStoreService(Category::cars).saveItems(document("cars"));
    velmora::itemStoreService(Category::cars).setFavorite(kCarFavourite, true);
    if (GetParam().storeFilled) {
        velmora::itemStoreService(Category::mops).saveItems(document("mods"));
        velmora::itemStoreService(Category::mops).setFavorite(kFavourite, true);
    }
    ASSERT_TRUE(favourite(kCarFavourite, Category::cars));

    runAndKill();
    if (HasFatalFailure()) return;

    // What the killed run left: the interrupted transaction is not there at all.
    const auto mods = document("mods");
    const auto item = std::find_if(mods.begin(), mods.end(), [](const auto& i) { return i.id == kItem; });
    ASSERT_NE(item, mods.end());
    const std::string archiveName = item->file.str();
    EXPECT_EQ(stored().size(), GetParam().storeFilled ? mods.size() : 0u);
    if (auto picture = storedItem(kItem); picture && picture->imageData) {
        EXPECT_TRUE(picture->imageData->view() == readFile(catalog_ / "mods" / item->image.str()));
    }
    EXPECT_FALSE(favourite(kItem));
    EXPECT_FALSE(fs::exists(archiveFolder() / archiveName));
    EXPECT_FALSE(fs::exists(folder_ / "downloads" / archiveName));

    // Started again, the same work runs to its end.
    const std::string output = runToTheEnd(GetParam().killedFlow);
    EXPECT_EQ(output.find("unreadable"), std::string::npos) << output;
    EXPECT_EQ(output.find("Object database:"), std::string::npos) << output;
    for (const auto& entry : fs::directory_iterator(folder_ / "data"))
        EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
    EXPECT_EQ(stored().size(), mods.size());
    EXPECT_TRUE(favourite(kCarFavourite, Category::cars));
    if (GetParam().storeFilled) {
        EXPECT_TRUE(favourite(kFavourite));
    }
    if (std::string(GetParam().killedFlow) == "detail-download") {
        const std::string archive = readFile(catalog_ / "mods" / archiveName);
        EXPECT_TRUE(readFile(archiveFolder() / archiveName) == archive);
        EXPECT_TRUE(readFile(folder_ / "downloads" / archiveName) == archive);
    }
}

INSTANTIATE_TEST_SUITE_P(AtEachWrite, KilledApp, ::testing::ValuesIn(kKills),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
