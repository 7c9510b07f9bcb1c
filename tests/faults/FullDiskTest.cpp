// A full disk under the data folder (the store) and the archive folder: a small tmpfs mounted
// for the test and filled to the last byte. A tmpfs has a size of its own, fails writes with
// ENOSPC as a full disk does, and goes with the test; it needs the right to mount (root with
// CAP_SYS_ADMIN, as in our containers), and the test is skipped where mounting is refused.
// RLIMIT_FSIZE would fail writes with EFBIG and a signal, not as a full disk does, and a loop
// file system needs a loop device as well.
//
// The disk fills while the app runs: the writes fail with their log lines (the store's
// transactions, the archive), the app goes on, and the store is whole afterwards: every item,
// the favourite set before, and writes work again once there is room. A launch on a full disk
// cannot open the store; once there is room the store opens without a new launch.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "app/data/ContentDatabase.h"
#include "tests/faults/AppFixture.h"

namespace faultstest {
namespace {

class FullDisk : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        if (HasFatalFailure()) return;
        fs::create_directories(disk_);
        if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); needs CAP_SYS_ADMIN";
        mounted_ = true;
        for (const char* sub : {"data", "run"}) fs::create_directories(disk_ / sub);
        ::setenv("VELMORA_DATA_DIR", (disk_ / "data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (disk_ / "run").c_str(), 1);
        velmora::ContentDatabase::useFile(database());
    }
    void TearDown() override {
        velmora::ContentDatabase::useFile(bed_.folder() / "elsewhere.db");
        AppFixture::TearDown();
        if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    }
    fs::path database() const { return disk_ / "data" / velmora::ContentDatabase::defaultFileName; }

    // The store closed (its last connection checkpoints and removes the write-ahead log), so that
    // the next operation opens it anew.
    void closeTheStore() {
        velmora::ContentDatabase::useFile(bed_.folder() / "elsewhere.db");
        velmora::ContentDatabase::useFile(database());
    }
    void makeRoom() {
        fs::remove(disk_ / "filler");
        fs::remove(disk_ / "filler-last");
    }
    void expectNothingMovedAside() {
        for (const auto& entry : fs::directory_iterator(disk_ / "data"))
            EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos) << entry.path();
    }

    // Writes a file until the disk is full.
    void fillTheDisk() {
        std::FILE* filler = std::fopen((disk_ / "filler").c_str(), "wb");
        ASSERT_TRUE(filler);
        std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {}
        std::fclose(filler);
        // And the last bytes of a page.
        std::FILE* last = std::fopen((disk_ / "filler-last").c_str(), "wb");
        if (last) {
            while (std::fputc('x', last) != EOF && std::fflush(last) == 0) {}
            std::fclose(last);
        }
    }

    const fs::path disk_ = bed_.folder() / "disk";
    bool mounted_ = false;
};

TEST_F(FullDisk, WhileTheAppRunsWritesFailWithTheirLogLinesAndTheStoreStaysWhole) {
    fillStore();
    closeTheStore();
    platform::LogCapture log(platform::LogCapture::Echo::on);
    runFlow(App::catalog, "faults-full-disk", faultSteps([this] { fillTheDisk(); }, {}));
    if (HasFailure()) return;
    EXPECT_TRUE(log.contains("Object database: write transaction on " + database().string() + " failed"));
    EXPECT_TRUE(log.contains("Error writing file to temporary directory: Error Domain=NSPOSIXErrorDomain Code=28 "));
    EXPECT_FALSE(log.contains("moved it aside"));
    // The pictures of the cards scrolled into view show, from memory.
    EXPECT_EQ(visibleIds(tree("pictures"), "catalog.pictureLoading."), std::vector<std::string>{});

    makeRoom();
    closeTheStore();
    expectStoreKept();
    EXPECT_FALSE(storedItem(kFirstItem)->isFavorite.value_or(false));  // that write failed
    expectNothingMovedAside();
    velmora::itemStoreService(Category::mops).setFavorite(kFirstItem, true);
    EXPECT_TRUE(storedItem(kFirstItem)->isFavorite.value_or(false));
}

TEST_F(FullDisk, ALaunchOnAFullDiskOpensTheStoreOnceThereIsRoom) {
    fillStore();
    velmora::ContentDatabase::useFile(bed_.folder() / "elsewhere.db");
    fillTheDisk();
    velmora::ContentDatabase::useFile(database());
    platform::LogCapture log(platform::LogCapture::Echo::on);
    runFlow(App::catalog, "faults-full-disk-launch", faultSteps({}, [this] { makeRoom(); }));
    if (HasFailure()) return;
    EXPECT_EQ(log.countStartingWith("Object database: cannot open " + database().string()), 1u);
    EXPECT_TRUE(log.contains("Object database: opened " + database().string()));
    expectStoreKept();
    expectNothingMovedAside();
}

}  // namespace
}  // namespace faultstest
