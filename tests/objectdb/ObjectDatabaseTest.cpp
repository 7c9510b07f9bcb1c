// The object database: file set-up, schema version, unusable files, busy writers, failed
// transactions and bound predicates.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/objectdb/ObjectDatabase.h"
#include "platform/objectdb/ObjectDatabaseHandle.h"
#include "tests/support/TemporaryFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// One static schema for every test; readers and update address properties by position: 0 id, 1
// text, 2 pinned, 3 blob.
const ObjectClassSchema& noteClass() {
    using O = ObjectProperty::Optionality;
    static const ObjectClassSchema schema{"Note",
                                          {{"id", PropertyType::string, O::required},
                                           {"text", PropertyType::string, O::required},
                                           {"pinned", PropertyType::boolean, O::required},
                                           {"blob", PropertyType::data, O::optional}},
                                          0};
    return schema;
}

class ObjectDatabaseTest : public ::testing::Test {
protected:
    // Version 3 unless a test passes another; the migration block stays empty until a test sets
    // it.
    ObjectDatabaseConfiguration configuration(std::uint64_t version = 3) const {
        return ObjectDatabaseConfiguration{file_, version, {noteClass()}, nullptr};
    }
    static bool addNote(ObjectDatabaseHandle& handle, std::string_view id, std::string_view text) {
        // Values follow schema order; pinned is false and the optional blob is left empty with
        // std::monostate.
        const ValueRef values[] = {id, text, false, std::monostate{}};
        return handle.add(noteClass(), values);
    }
    // Joins each note as id=text, separated by spaces, in enumeration order; an empty database
    // gives an empty string.
    static std::string notes(ObjectDatabase& database) {
        std::string text;
        database.handle().enumerateObjects(noteClass(), [&](const ObjectReader& reader) {
            text += (text.empty() ? "" : " ") + reader.string(0) + "=" + reader.string(1);
        });
        return text;
    }
    std::int64_t fileUserVersion() const {
        sqlite3* db = nullptr;
        sqlite3_open(file_.c_str(), &db);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr);
        std::int64_t version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return version;
    }
    // Runs SQL on the file through its own connection; a failing ASSERT here ends only this
    // helper.
    void rawExecute(const char* sql) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    testsupport::TemporaryFolder folder_{"objectdb-test"};
    const fs::path file_ = folder_ / "default.db";
};

TEST_F(ObjectDatabaseTest, NewFileRecordsTheSchemaVersionAndKeepsOrderOfAddition) {
    auto database = ObjectDatabase::open(configuration());
    ASSERT_TRUE(database->isAvailable());
    auto handle = database->handle();
    EXPECT_TRUE(handle.write([&] {
        EXPECT_TRUE(addNote(handle, "z", "1"));
        EXPECT_TRUE(addNote(handle, "a", "2"));
        EXPECT_FALSE(addNote(handle, "z", "3"));  // add never replaces
        EXPECT_TRUE(handle.containsObject(noteClass(), "a"));
    }));
    // Enumeration follows the order of addition, z before a, not the order of the ids; the refused
    // duplicate leaves z=1.
    EXPECT_EQ(notes(*database), "z=1 a=2");
    EXPECT_EQ(handle.countObjects(noteClass()), 2u);
    // The file's user_version is the configuration's version, 3 by default.
    EXPECT_EQ(fileUserVersion(), 3);
}

TEST_F(ObjectDatabaseTest, PredicatesBindTheirValue) {
    auto database = ObjectDatabase::open(configuration());
    auto handle = database->handle();
    handle.write([&] {
        addNote(handle, "plain", "p");
        // An id made of quote characters and SQL words, stored like any other text.
        addNote(handle, "x' OR '1'='1", "q");
    });
    std::string found;
    auto visit = [&](const ObjectReader& reader) { found = reader.string(1); };
    // The value is bound, not pasted into SQL text, so this string matches no id.
    EXPECT_FALSE(handle.firstObject(noteClass(), Predicate("id == %@", "' OR 1=1 --"), visit));
    // This value matches only the note stored with exactly that id.
    EXPECT_TRUE(handle.firstObject(noteClass(), Predicate("id == %@", "x' OR '1'='1"), visit));
    EXPECT_EQ(found, "q");
    // No spaces are needed around ==.
    EXPECT_TRUE(handle.firstObject(noteClass(), Predicate("text==%@", "p"), visit));
    LogCapture capture;
    // A left side that is not a plain property of the class, whether it carries extra SQL or names
    // no property, is refused with a log line instead of being run.
    EXPECT_FALSE(handle.firstObject(noteClass(), Predicate("id; DROP TABLE Note == %@", "plain"), visit));
    EXPECT_FALSE(handle.firstObject(noteClass(), Predicate("nothing == %@", "plain"), visit));
    EXPECT_TRUE(capture.contains("unsupported predicate on Note"));
    // Both notes are still there, so the refused predicates changed nothing.
    EXPECT_EQ(notes(*database), "plain=p x' OR '1'='1=q");
}

TEST_F(ObjectDatabaseTest, UpdateOverwritesChosenPropertiesOnly) {
    auto database = ObjectDatabase::open(configuration());
    auto handle = database->handle();
    const std::uint8_t bytes[] = {1, 2, 3};
    handle.write([&] {
        addNote(handle, "a", "old");
        // Indices and values pair up in order: 3, the blob, gets the three bytes and 1, the text,
        // gets new; pinned at 2 is not listed and keeps false.
        const std::size_t properties[] = {3, 1};
        const ValueRef values[] = {std::span<const std::uint8_t>(bytes), std::string_view("new")};
        EXPECT_TRUE(handle.update(noteClass(), "a", properties, values));
        // An update of an id that does not exist reports false.
        EXPECT_FALSE(handle.update(noteClass(), "missing", properties, values));
    });
    handle.firstObject(noteClass(), Predicate("id == %@", "a"), [&](const ObjectReader& reader) {
        EXPECT_EQ(reader.string(1), "new");
        EXPECT_FALSE(reader.boolean(2));
        ASSERT_TRUE(reader.data(3));
        EXPECT_EQ(reader.data(3)->bytes(), Bytes({1, 2, 3}));
    });
}

// One way to spoil the file before the open, with the name used in the test's name.
struct UnusableFile {
    const char* name;
    void (*make)(const fs::path& file);
};

class UnusableFiles : public ObjectDatabaseTest, public testing::WithParamInterface<UnusableFile> {};

// Each kind of bad file is renamed aside with its full size and a log line naming the new path,
// and a fresh database takes its place at the same path.
TEST_P(UnusableFiles, AreMovedAsideNeverDeleted) {
    GetParam().make(file_);
    auto sizeBefore = fs::file_size(file_);
    LogCapture capture;
    auto database = ObjectDatabase::open(configuration());
    ASSERT_TRUE(database->isAvailable());
    ASSERT_FALSE(database->movedAsidePath().empty());
    EXPECT_TRUE(fs::exists(database->movedAsidePath()));
    EXPECT_EQ(fs::file_size(database->movedAsidePath()), sizeBefore);
    EXPECT_TRUE(capture.contains("moved it aside to " + database->movedAsidePath().string()));
    auto handle = database->handle();
    EXPECT_TRUE(handle.write([&] { addNote(handle, "a", "fresh"); }));
    EXPECT_EQ(notes(*database), "a=fresh");
}

// 8192 bytes of one letter, which SQLite cannot read as a database.
void writeGarbage(const fs::path& file) { std::ofstream(file) << std::string(8192, 'x'); }
void writeNewerVersion(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // user_version 99 is newer than the configuration's 3, so the file cannot be used as it
    // stands.
    sqlite3_exec(db, "CREATE TABLE keep(x); PRAGMA user_version = 99;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
void writeOtherShape(const fs::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // A Note table whose columns are not the schema's.
    sqlite3_exec(db, "CREATE TABLE Note(id TEXT, other BLOB);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The name function gives each instance the suffix NotADatabase, NewerSchemaVersion or
// TablesThatDoNotFit instead of a number.
INSTANTIATE_TEST_SUITE_P(Kinds, UnusableFiles,
                         testing::Values(UnusableFile{"NotADatabase", writeGarbage},
                                         UnusableFile{"NewerSchemaVersion", writeNewerVersion},
                                         UnusableFile{"TablesThatDoNotFit", writeOtherShape}),
                         [](const testing::TestParamInfo<UnusableFile>& info) { return std::string(info.param.name); });

TEST_F(ObjectDatabaseTest, OlderVersionIsMigratedInPlace) {
    // Creates the file at version 1; the returned database is not kept.
    ObjectDatabase::open(configuration(1));
    std::uint64_t migratedFrom = 0;
    auto config = configuration(2);
    // Receives the version found in the file, 1, before the file is raised to 2.
    config.migrationBlock = [&](sqlite3*, std::uint64_t oldVersion) { migratedFrom = oldVersion; };
    auto database = ObjectDatabase::open(config);
    EXPECT_TRUE(database->isAvailable());
    // A file of an older version stays in place instead of being moved aside.
    EXPECT_TRUE(database->movedAsidePath().empty());
    EXPECT_EQ(migratedFrom, 1u);
    EXPECT_EQ(fileUserVersion(), 2);
}

TEST_F(ObjectDatabaseTest, WriterWaitsForAnotherProcessInsteadOfFailing) {
    auto database = ObjectDatabase::open(configuration());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, so the database's own write below must wait
    // until this connection commits.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO Note(id, text) VALUES ('other', 'o');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    std::thread releaser([&] {
        // Commits after 200 ms, while handle.write is still waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    auto handle = database->handle();
    EXPECT_TRUE(handle.write([&] { addNote(handle, "mine", "m"); }));
    releaser.join();
    sqlite3_close(other);
    // The other connection committed first, so its note comes first.
    EXPECT_EQ(notes(*database), "other=o mine=m");
}

TEST_F(ObjectDatabaseTest, FailingTransactionIsRetriedThenDroppedWholeWithALogLine) {
    auto database = ObjectDatabase::open(configuration());
    {
        auto handle = database->handle();
        handle.write([&] { addNote(handle, "kept", "k"); });
    }
    rawExecute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Note WHEN NEW.id = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    LogCapture capture;
    int runs = 0;
    const std::uint64_t stamp = database->changeStamp();
    auto handle = database->handle();
    EXPECT_FALSE(handle.write([&] {
        ++runs;
        addNote(handle, "good", "g");
        addNote(handle, "bad", "b");
    }));
    // The block runs once and is retried twice, three runs in all, before the transaction is
    // dropped.
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(capture.contains("refused"));
    EXPECT_TRUE(capture.contains("dropped it, the stored state is unchanged"));
    // good is gone too: the whole transaction is dropped, not just the failing add.
    EXPECT_EQ(notes(*database), "kept=k");
    // Nothing committed, nothing read differently: the change stamp stays; a commit moves it.
    EXPECT_EQ(database->changeStamp(), stamp);
    EXPECT_TRUE(handle.write([&] { addNote(handle, "after", "a"); }));
    EXPECT_EQ(notes(*database), "kept=k after=a");
    EXPECT_NE(database->changeStamp(), stamp);
}

TEST_F(ObjectDatabaseTest, NestedWriteThroughAnotherHandleIsRefusedNotDeadlocked) {
    auto database = ObjectDatabase::open(configuration());
    LogCapture capture;
    auto outer = database->handle();
    EXPECT_TRUE(outer.write([&] {
        addNote(outer, "outer", "o");
        auto inner = database->handle();
        // A second handle on the same thread cannot begin a write inside the first; it returns
        // false at once and the outer write still commits its own note.
        EXPECT_FALSE(inner.write([&] { addNote(inner, "inner", "i"); }));
    }));
    EXPECT_TRUE(capture.contains("cannot begin inside another one on the same thread"));
    EXPECT_EQ(notes(*database), "outer=o");
}

TEST_F(ObjectDatabaseTest, UnavailableDatabaseReadsNothingAndWritesNothing) {
    LogCapture capture;
    // A path under /proc cannot take a new file, so the database opens without one.
    auto database =
        ObjectDatabase::open(ObjectDatabaseConfiguration{"/proc/velmora-none/x.db", 1, {noteClass()}, nullptr});
    EXPECT_FALSE(database->isAvailable());
    EXPECT_TRUE(capture.contains("works without a file"));
    auto handle = database->handle();
    bool ran = false;
    // A write on an unavailable database fails without running its block.
    EXPECT_FALSE(handle.write([&] { ran = true; }));
    EXPECT_FALSE(ran);
    // Reads find nothing, so notes returns an empty string.
    EXPECT_EQ(notes(*database), "");
}

}  // namespace
}  // namespace platform
