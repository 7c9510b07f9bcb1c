// Where downloaded archives are written: only the last path component of the item's file name,
// never a refused name, in a folder of the user's own reached without links, and never a half
// file under the item's name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "app/detail/DownloadedArchiveFile.h"
#include "tests/support/TemporaryFolder.h"

namespace {

namespace fs = std::filesystem;
using velmora::DownloadedArchiveFile;

// Tests DownloadedArchiveFile, which reduces an item's file name to one usable file name, picks a
// base folder from the environment, and writes archive bytes under base/velmora/archives. write
// first passes the name through safeFileName. It then creates the two folders or tightens them to
// mode 0700, refuses a folder that is a symbolic link, and writes a temporary file that it renames
// onto the target, which ends up at 0600. sweepLeftTemporaries later removes only those temporary
// .part files that no process holds locked. The helpers read a file's bytes, read permission bits
// without following links, and list a folder's names in sorted order.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned mode(const fs::path& path) {
    struct stat info {};
    // lstat describes a link itself rather than its target; a missing path yields 0, which never
    // equals the modes the tests expect.
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Everything in a folder, by name.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    // directory_iterator gives no fixed order, hence the sort before comparing against literal
    // lists.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct NameCase {
    std::string file;
    // nullopt means safeFileName must refuse the name.
    std::optional<std::string> name;
};

TEST(DownloadedArchiveFile, UsesOnlyTheLastPathComponentAndRefusesTheRest) {
    // Directory parts are dropped and trailing slashes ignored, so a//b// gives b. An empty name,
    // a bare . or .., and any name containing a NUL byte are refused; a longer name that merely
    // starts with dots, such as ..pack, is kept.
    const std::vector<NameCase> cases = {
        {"night_tyre_model.zip", "night_tyre_model.zip"},
        {"Ünï 😀 pack.rar", "Ünï 😀 pack.rar"},
        {"mods/pack.zip", "pack.zip"},
        {"../../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"folder/", "folder"},
        {"a//b//", "b"},
        {"..pack", "..pack"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../", std::nullopt},
        {"mods/..", std::nullopt},
        {"mods/.", std::nullopt},
        {"/", std::nullopt},
        {"///", std::nullopt},
        {std::string("pack\0.sh", 8), std::nullopt},
        {std::string("mods/\0", 6), std::nullopt},
    };
    // The name is printed in quotes so that empty and slash-only inputs are visible in a failure
    // message.
    for (const auto& c : cases)
        EXPECT_EQ(DownloadedArchiveFile::safeFileName(c.file), c.name) << "\"" << c.file << "\"";
}

TEST(DownloadedArchiveFile, BaseIsTheRuntimeFolderElseTheCacheFolderNeverTmp) {
    struct Env {
        const char *runtime, *cache, *home;
        fs::path base;
    };
    // The runtime folder is used when it is set and absolute, otherwise the cache folder is used,
    // and otherwise HOME/.cache. An empty or relative value counts as unset, as the last two rows
    // show.
    const std::vector<Env> cases = {
        {"/run/user/1000", "/home/u/.cache-x", "/home/u", "/run/user/1000"},
        {nullptr, "/home/u/.cache-x", "/home/u", "/home/u/.cache-x"},
        {"", "", "/home/u", "/home/u/.cache"},
        {"relative/run", "relative/cache", "/home/u", "/home/u/.cache"},
    };
    // Saves each variable as it was, with nullopt standing for unset, so the process environment
    // can be restored after the loop.
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    // nullopt unsets the variable, which differs from setting it to an empty string; the table
    // exercises both.
    auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    };
    const auto runtime = keep("XDG_RUNTIME_DIR"), cache = keep("XDG_CACHE_HOME"), home = keep("HOME");
    for (const auto& c : cases) {
        put("XDG_RUNTIME_DIR", c.runtime ? std::optional<std::string>(c.runtime) : std::nullopt);
        // cache is never null in the table, so XDG_CACHE_HOME is always set, sometimes to an empty
        // string.
        put("XDG_CACHE_HOME", std::optional<std::string>(c.cache));
        put("HOME", std::optional<std::string>(c.home));
        EXPECT_EQ(DownloadedArchiveFile::defaultBase(), c.base);
        EXPECT_EQ(DownloadedArchiveFile::directoryIn(c.base), c.base / "velmora" / "archives");
    }
    // The environment is process-wide, so it is put back for any later test that reads these
    // variables.
    put("XDG_RUNTIME_DIR", runtime);
    put("XDG_CACHE_HOME", cache);
    put("HOME", home);
}

// Each test gets a new temporary folder; base inside it is not created up front, so write must
// make the whole chain itself.
class ArchiveWrite : public ::testing::Test {
protected:
    testsupport::TemporaryFolder folder_{"archive-file"};
    const fs::path base = folder_ / "base";
    const fs::path directory = DownloadedArchiveFile::directoryIn(base);
    const platform::Data bytes = platform::Data::fromString("PK\x03\x04 archive bytes");

    // Expects success; an error is reported with its description and an empty path is returned,
    // which then also fails any path comparison.
    fs::path written(std::string_view file) {
        auto result = DownloadedArchiveFile::write(file, bytes, base);
        if (auto* error = std::get_if<platform::Error>(&result)) {
            ADD_FAILURE() << error->description();
            return {};
        }
        return std::get<fs::path>(result);
    }
    // Expects refusal; an unexpected success is reported with the path written, and the error text
    // is returned for message checks.
    std::string refused(std::string_view file) {
        auto result = DownloadedArchiveFile::write(file, bytes, base);
        auto* error = std::get_if<platform::Error>(&result);
        EXPECT_TRUE(error) << "written to " << std::get<fs::path>(result);
        return error ? error->description() : "";
    }
};

TEST_F(ArchiveWrite, WritesIntoPrivateFoldersAndReplacesAnEarlierFile) {
    // Only pack.zip survives from ../mods/pack.zip, so the file lands inside the archive folder
    // rather than above it.
    EXPECT_EQ(written("../mods/pack.zip"), directory / "pack.zip");
    EXPECT_EQ(contents(directory / "pack.zip"), bytes.view());
    // Both folders are private to the user, and the file is readable and writable only by them.
    EXPECT_EQ(mode(base / "velmora"), 0700u);
    EXPECT_EQ(mode(directory), 0700u);
    EXPECT_EQ(mode(directory / "pack.zip"), 0600u);

    // An existing file under the same name is replaced whole by the new bytes.
    std::ofstream(directory / "other.zip") << "older";
    EXPECT_EQ(written("other.zip"), directory / "other.zip");
    EXPECT_EQ(contents(directory / "other.zip"), bytes.view());
    // Nothing else is left in the folder: no temporary file.
    EXPECT_EQ(entries(directory), (std::vector<std::string>{"other.zip", "pack.zip"}));
}

TEST_F(ArchiveWrite, RefusedNamesWriteNothing) {
    // Every name here fails safeFileName, and the archive folder still not existing afterwards
    // shows that refusal happens before any folder is made.
    for (const char* file : {"", ".", "..", "mods/..", "/"}) {
        EXPECT_NE(refused(file).find("cannot be used as a file name"), std::string::npos) << file;
    }
    EXPECT_FALSE(fs::exists(directory));
}

TEST_F(ArchiveWrite, AFolderOpenToOthersIsMadePrivate) {
    // Existing folders that are open to others are not refused; write narrows both back to 0700.
    fs::create_directories(directory);
    ::chmod((base / "velmora").c_str(), 0755);
    ::chmod(directory.c_str(), 0777);
    written("pack.zip");
    EXPECT_EQ(mode(base / "velmora"), 0700u);
    EXPECT_EQ(mode(directory), 0700u);
}

TEST_F(ArchiveWrite, NeverWritesThroughASymbolicLink) {
    const fs::path elsewhere = base / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(base / "velmora");

    // The archive folder is a link to another folder: refused, nothing lands there.
    fs::create_directory_symlink(elsewhere, directory);
    // The link check happens before anything is written, so the folder the link points to stays
    // empty.
    EXPECT_NE(refused("pack.zip").find("is not a folder of its own"), std::string::npos);
    EXPECT_TRUE(entries(elsewhere).empty());
    // fs::remove on a link deletes only the link, leaving the target folder for the next case.
    fs::remove(directory);

    // The app's folder itself is a link: refused too.
    fs::remove(base / "velmora");
    fs::create_directory_symlink(elsewhere, base / "velmora");
    EXPECT_NE(refused("pack.zip").find("is not a folder of its own"), std::string::npos);
    EXPECT_TRUE(entries(elsewhere).empty());
    fs::remove(base / "velmora");

    // A link under the item's name is replaced; the file it pointed to keeps its bytes.
    fs::create_directories(directory);
    std::ofstream(elsewhere / "victim") << "keep me";
    // The target name itself is a link to a file outside the archive folder.
    fs::create_symlink(elsewhere / "victim", directory / "pack.zip");
    // write replaces the link with a regular file instead of writing through it, so the linked
    // file keeps its old content.
    EXPECT_EQ(written("pack.zip"), directory / "pack.zip");
    EXPECT_FALSE(fs::is_symlink(directory / "pack.zip"));
    EXPECT_EQ(contents(elsewhere / "victim"), "keep me");
}

TEST_F(ArchiveWrite, AFailedWriteLeavesNoFileBehind) {
    // A folder holds the item's name: the rename fails, and the temporary file is gone again.
    fs::create_directories(directory / "pack.zip" / "inside");
    EXPECT_NE(refused("pack.zip").find("Cannot save"), std::string::npos);
    // Only the blocking folder remains, so the temporary file was deleted after the failed rename.
    EXPECT_EQ(entries(directory), (std::vector<std::string>{"pack.zip"}));
    EXPECT_TRUE(fs::is_directory(directory / "pack.zip"));
}

// What a write killed half-way leaves (a temporary file nobody holds) is swept at the next
// launch; a write under way elsewhere (its file locked) and every other file stay.
TEST_F(ArchiveWrite, SweepRemovesOnlyTheTemporaryFilesOfWritesThatEnded) {
    // With no archive folder yet, the sweep removes nothing and creates no folders.
    EXPECT_EQ(DownloadedArchiveFile::sweepLeftTemporaries(base), 0);
    EXPECT_FALSE(fs::exists(base)) << "a missing folder is not made";

    written("pack.zip");
    // Only left1 and left2 are swept. The empty-middle name, the name without .part, the name
    // without the prefix, the locked busy file and the folder all stay, as the entries check after
    // the sweep shows.
    for (const char* name : {".velmora-left1.part", ".velmora-left2.part", ".velmora-busy.part", ".velmora-.part",
                             ".velmora-notes", "kept.part"})
        std::ofstream(directory / name) << "half";
    fs::create_directory(directory / ".velmora-folder.part");
    // An exclusive flock on an open descriptor marks the busy file as held by a live writer, and
    // the sweep leaves it alone.
    const int busy = ::open((directory / ".velmora-busy.part").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busy, 0);
    ASSERT_EQ(::flock(busy, LOCK_EX), 0);

    // Two files are removed: .velmora-left1.part and .velmora-left2.part.
    EXPECT_EQ(DownloadedArchiveFile::sweepLeftTemporaries(base), 2);
    EXPECT_EQ(entries(directory),
              (std::vector<std::string>{".velmora-.part", ".velmora-busy.part", ".velmora-folder.part",
                                        ".velmora-notes", "kept.part", "pack.zip"}));
    ::close(busy);  // that write's process ended
    // Closing the descriptor releases the lock, so the next sweep removes the busy file, for a
    // count of 1.
    EXPECT_EQ(DownloadedArchiveFile::sweepLeftTemporaries(base), 1);
    EXPECT_FALSE(fs::exists(directory / ".velmora-busy.part"));
    // The finished archive is left untouched by both sweeps.
    EXPECT_EQ(contents(directory / "pack.zip"), bytes.view());
}

TEST_F(ArchiveWrite, SweepLeavesAFolderReachedThroughALinkAlone) {
    const fs::path elsewhere = base / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(base / "velmora");
    // The archive folder is a link here; the sweep does not follow it, so the matching file in the
    // target stays and the count is 0.
    fs::create_directory_symlink(elsewhere, directory);
    std::ofstream(elsewhere / ".velmora-left.part") << "half";
    EXPECT_EQ(DownloadedArchiveFile::sweepLeftTemporaries(base), 0);
    EXPECT_TRUE(fs::exists(elsewhere / ".velmora-left.part"));
}

}  // namespace
