// The velmora program killed with SIGKILL in the middle of each of its writes (a content merge,
// a picture written back into the store, a favourite, an archive), then started again. The
// moment is exact, not a matter of timing: with VELMORA_STOP_AT naming a stop point the program
// stops itself there (SIGSTOP, inside the open transaction or between the two halves of the
// archive), and the test kills it stopped. Afterwards the store opens as it is, favourites set
// before the kill are still set, the interrupted write left nothing half-done, no file sits
// under the archive's name (its unfinished temporary file is swept at the next launch), and the
// restarted program does the same work to the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "app/data/ItemStoreService.h"
#include "tests/faults/CatalogItems.h"
#include "tests/support/AppProgram.h"
#include "tests/support/AppTestBed.h"

namespace {

namespace fs = std::filesystem;
using faultstest::Category;
using faultstest::documentItems;
using faultstest::stored;
using faultstest::storedItem;
using testsupport::readFile;

constexpr const char* kItem = "night_tyre_model";
constexpr const char* kFavourite = "drift_damage_model";
constexpr const char* kCarFavourite = "lumen_strada_sport_74";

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

// The unfinished archive files (".velmora-*.part") in a folder.
std::vector<std::string> unfinishedArchives(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".velmora-") && name.ends_with(".part")) found.push_back(name);
    }
    return found;
}

class KilledApp : public ::testing::TestWithParam<Kill> {
protected:
    void SetUp() override {
        ASSERT_TRUE(bed_.copyDemoCatalog());
        std::string problem;
        ASSERT_TRUE(bed_.serve(&problem)) << problem;
        bed_.openStore();
    }

    // What velmora shows for the kill: its screen and category (and item).
    std::vector<std::string> screen() const {
        std::vector<std::string> args = {"--screen", GetParam().screen, "--category", "mops"};
        if (std::string(GetParam().screen) == "detail") args.insert(args.end(), {"--item", kItem});
        return args;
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
        testsupport::AppProgram stopping(bed_);
        stopping.setEnvironment("VELMORA_STOP_AT", GetParam().stopPoint);
        const fs::path log = bed_.folder() / "killed.log";
        std::vector<std::string> args = screen();
        args.insert(args.end(), {"--flow", testsupport::flowFile(GetParam().killedFlow).string(), "--device", "phone",
                                 "--out", bed_.out().string()});
        const pid_t pid = stopping.start(args, log);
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
    std::string runToTheEnd(const std::string& flow) { return program_.runFlow(screen(), flow, "phone"); }

    bool favourite(const std::string& id, Category category = Category::mops) {
        auto item = storedItem(id, category);
        return item && item->isFavorite.value_or(false);
    }

    testsupport::AppTestBed bed_{"killed-app"};
    testsupport::AppProgram program_{bed_};
};

TEST_P(KilledApp, RestartFindsTheStoreWholeAndNothingHalfWritten) {
    // Before: the cars with a favourite, and (but for the first merge) the mods with one.
    velmora::itemStoreService(Category::cars).saveItems(documentItems(bed_.catalog(), Category::cars));
    velmora::itemStoreService(Category::cars).setFavorite(kCarFavourite, true);
    if (GetParam().storeFilled) {
        velmora::itemStoreService(Category::mops).saveItems(documentItems(bed_.catalog(), Category::mops));
        velmora::itemStoreService(Category::mops).setFavorite(kFavourite, true);
    }
    ASSERT_TRUE(favourite(kCarFavourite, Category::cars));

    runAndKill();
    if (HasFatalFailure()) return;

    // What the killed run left: the interrupted transaction is not there at all.
    const auto mods = documentItems(bed_.catalog(), Category::mops);
    const auto item = std::find_if(mods.begin(), mods.end(), [](const auto& i) { return i.id == kItem; });
    ASSERT_NE(item, mods.end());
    const std::string archiveName = item->file.str();
    EXPECT_EQ(stored().size(), GetParam().storeFilled ? mods.size() : 0u);
    if (auto picture = storedItem(kItem); picture && picture->imageData) {
        EXPECT_TRUE(picture->imageData->view() == readFile(bed_.catalog() / "mods" / item->image.str()));
    }
    EXPECT_FALSE(favourite(kItem));
    // Under the item's name there is nothing or the whole archive: a download started beside the
    // picture's write-back may have finished before the kill, or still be on its temporary file.
    const std::string wholeArchive = readFile(bed_.catalog() / "mods" / archiveName);
    for (const fs::path& placed : {bed_.archiveFolder() / archiveName, bed_.downloadsFolder() / archiveName}) {
        if (fs::exists(placed)) {
            EXPECT_TRUE(readFile(placed) == wholeArchive) << placed;
        }
    }
    const bool archiveHalfWritten = std::string(GetParam().stopPoint) == "archive-write";
    const bool downloading = std::string(GetParam().killedFlow) == "detail-download";
    if (archiveHalfWritten) {
        EXPECT_FALSE(fs::exists(bed_.archiveFolder() / archiveName));
        EXPECT_EQ(unfinishedArchives(bed_.archiveFolder()).size(), 1u);
    } else {
        EXPECT_LE(unfinishedArchives(bed_.archiveFolder()).size(), downloading ? 1u : 0u);
    }

    // Started again, the same work runs to its end.
    const std::string output = runToTheEnd(GetParam().killedFlow);
    EXPECT_EQ(output.find("unreadable"), std::string::npos) << output;
    EXPECT_EQ(output.find("Object database:"), std::string::npos) << output;
    for (const auto& entry : fs::directory_iterator(bed_.dataFolder()))
        EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
    EXPECT_EQ(stored().size(), mods.size());
    EXPECT_TRUE(favourite(kCarFavourite, Category::cars));
    if (GetParam().storeFilled) {
        EXPECT_TRUE(favourite(kFavourite));
    }
    if (downloading) {
        EXPECT_TRUE(readFile(bed_.archiveFolder() / archiveName) == wholeArchive);
        EXPECT_TRUE(readFile(bed_.downloadsFolder() / archiveName) == wholeArchive);
    }
    // The half-written archive of the killed run was swept at the new launch.
    EXPECT_EQ(unfinishedArchives(bed_.archiveFolder()), std::vector<std::string>{});
    if (archiveHalfWritten) {
        EXPECT_NE(output.find("Removed 1 unfinished archive file(s) of an earlier run"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(AtEachWrite, KilledApp, ::testing::ValuesIn(kKills),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
