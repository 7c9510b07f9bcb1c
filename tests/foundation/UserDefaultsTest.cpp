/*
 * Tests UserDefaults, a key-value store persisted to a file: typed getters that return nothing for
 * a missing key or a value of another type, owner-only file permissions, and recovery, where a
 * leftover temporary file from an unfinished write is ignored and an unparsable file is renamed
 * aside with a log line before fresh values are written.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/TemporaryFolder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(UserDefaultsTest, TypedValuesSurviveARestartAndWrongTypesGiveNothing) {
    testsupport::TemporaryFolder dir;
    const auto file = dir.path() / "defaults.json";
    {
        UserDefaults d(file);
        d.setValue("refreshToken", std::string("abc&def"));
        d.setValue("flag", true);
        d.setValue("count", 42.5);
        d.setValue("blob", Bytes{0, 1, 255});
    }
    UserDefaults d(file);
    EXPECT_EQ(d.string("refreshToken"), "abc&def");
    EXPECT_EQ(d.boolean("flag"), true);
    EXPECT_EQ(d.number("count"), 42.5);
    EXPECT_EQ(d.data("blob"), (Bytes{0, 1, 255}));

    // Numbers, strings and Booleans are kept apart, so reading with the wrong getter gives an
    // empty result instead of a conversion.
    EXPECT_FALSE(d.string("count")) << "a number is not a string";
    EXPECT_FALSE(d.boolean("refreshToken"));
    EXPECT_FALSE(d.number("flag")) << "a Boolean is not a number";
    EXPECT_FALSE(d.value("missing"));

    d.removeObject("refreshToken");
    EXPECT_FALSE(UserDefaults(file).value("refreshToken"));
}

TEST(UserDefaultsTest, FileIsReadableOnlyByTheUser) {
    testsupport::TemporaryFolder dir;
    const auto file = dir.path() / "defaults.json";
    UserDefaults(file).setValue("refreshToken", std::string("secret"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Mode 0600 means read and write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(UserDefaultsTest, ATornWriteLeavesThePreviousFileAndADamagedFileIsKeptAside) {
    testsupport::TemporaryFolder dir;
    const auto file = dir.path() / "defaults.json";
    UserDefaults(file).setValue("refreshToken", std::string("kept"));

    // A writer that died before its rename leaves only a stray temporary file beside it.
    std::ofstream(dir.path() / ".defaults.json.Xy12ab") << "{\"refreshTok";
    EXPECT_EQ(UserDefaults(file).string("refreshToken"), "kept");

    // A file cut short by something else is damaged: moved aside with a log line, not overwritten.
    std::ofstream(file, std::ios::trunc) << "{\"refreshToken\": {\"str";
    LogCapture capture;
    UserDefaults damaged(file);
    EXPECT_FALSE(damaged.value("refreshToken"));
    EXPECT_TRUE(capture.contains("damaged"));
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("defaults.json.damaged-")) {
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            keptAside = text == "{\"refreshToken\": {\"str";
        }
    EXPECT_TRUE(keptAside);
    // Writing after recovery creates a new file at the original path, which a fresh instance reads
    // back.
    damaged.setValue("fresh", true);
    EXPECT_EQ(UserDefaults(file).boolean("fresh"), true);
}
