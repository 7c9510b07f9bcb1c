// velmora-catalog's check and store commands, run in-process on files in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/data/ContentDatabase.h"
#include "app/data/MopsRealmManager.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog/CatalogCommand.h"

namespace velmora::catalog {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder, and VELMORA_DATA_DIR is pointed at it (overwriting any
// value), so the store command's default database lands there.
class CatalogTool : public ::testing::Test {
protected:
    CatalogTool() { ::setenv("VELMORA_DATA_DIR", folder_.path().c_str(), 1); }
    // Runs before folder_ is destroyed, so the folder still exists when ContentDatabase is pointed
    // at a file in it other than any the test opened.
    ~CatalogTool() override { ContentDatabase::useFile(folder_ / "closed.db"); }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name) << text;
        return (folder_ / name).string();
    }
    // Clears both streams first so each call's output and errors stand alone; the string_views
    // point into arguments, which lives until run returns.
    int run(const CatalogCommand& command, std::vector<std::string> arguments) {
        out_.str("");
        err_.str("");
        std::vector<std::string_view> views(arguments.begin(), arguments.end());
        return command.run(views, out_, err_);
    }

    testsupport::TemporaryFolder folder_{"catalog-tool"};
    std::ostringstream out_, err_;
};

// Two mods records: the first has no isFavorite key, which check prints as null, and the second
// has isFavorite true.
const char* kMods =
    R"({"mods":{"mods":[{"8lvy5owh":"a.png","yx5g":"A","4mks":"d","o9aeciejrt":"a.zip","Last added":true},)"
    R"({"8lvy5owh":"b.png","yx5g":"B","4mks":"d","o9aeciejrt":"b.zip","Last added":false,"isFavorite":true}]}})";

// check writes one JSON line per record, with the fields in a fixed order and imageData null.
TEST_F(CatalogTool, CheckPrintsRecordsOrTheReason) {
    EXPECT_EQ(run(checkCommand(), {"mods", write("mods.json", kMods)}), success);
    EXPECT_EQ(
        out_.str(),
        R"({"id":"a","image":"a.png","title":"A","description":"d","file":"a.zip","isLastAdded":true,"isFavorite":null,"imageData":null})"
        "\n"
        R"({"id":"b","image":"b.png","title":"B","description":"d","file":"b.zip","isLastAdded":false,"isFavorite":true,"imageData":null})"
        "\n");

    // A mods file checked as cars fails with the decoder's reason on stderr and prints no records.
    EXPECT_EQ(run(checkCommand(), {"cars", write("cars.json", kMods)}), failure);  // the cars keys are missing
    EXPECT_NE(err_.str().find("CarsJSON: keyNotFound at mods.cars"), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "");

    EXPECT_EQ(
        run(checkCommand(),
            {"servers",
             write("s.json", R"({"characters":{"servers":[{"iolh":"S","ij39bf":"EU","jluyvx9v":"1.2.3.4:5"}]}})")}),
        success);
    EXPECT_EQ(out_.str(), R"({"id":"12345","title":"S","region":"EU","ip":"1.2.3.4:5"})"
                          "\n");
}

TEST_F(CatalogTool, BadArgumentsAndFilesGetAClearMessage) {
    // Every case must give its exit code, have its message somewhere in stderr, and print nothing
    // on stdout.
    struct Case {
        const CatalogCommand& command;
        std::vector<std::string> arguments;
        int code;
        const char* message;
    } cases[] = {
        {checkCommand(), {"planes", "x"}, usageError, "unknown kind \"planes\""},
        {checkCommand(), {"mods"}, usageError, "usage"},
        {checkCommand(), {"mods", (folder_ / "missing.json").string()}, failure, "cannot read"},
        // A device that never ends, a directory, a read that fails (no page at address 0).
        {checkCommand(), {"mods", "/dev/zero"}, failure, "/dev/zero is larger than 67108864 bytes"},
        {checkCommand(), {"mods", folder_.path().string()}, failure, " is a directory"},
        {checkCommand(), {"mods", "/proc/self/mem"}, failure, "cannot read /proc/self/mem: Input/output error"},
        {checkCommand(), {"mods", write("text.json", "not json")}, failure, "dataCorrupted"},
        {storeCommand(), {"list", "mods", "--db", (folder_ / "none.db").string()}, failure, "no database at"},
        {storeCommand(), {"drop", "mods"}, usageError, "usage"},
        {storeCommand(), {"import", "boats", "f"}, usageError, "unknown kind"},
        {storeCommand(), {"list", "mods", "--db"}, usageError, "--db needs a path"},
        {storeCommand(),
         {"import", "mods", write("mods.json", kMods), "--db", "/no/such/dir/x.db"},
         failure,
         "cannot use the database /no/such/dir/x.db: the folder /no/such/dir does not exist"},
    };
    for (const Case& c : cases) {
        // The first argument tells which case failed.
        EXPECT_EQ(run(c.command, c.arguments), c.code) << c.arguments[0];
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
        EXPECT_EQ(out_.str(), "");
    }
    // The failed import must not create the missing folder of its database path.
    EXPECT_FALSE(fs::exists("/no/such/dir"));
}

TEST_F(CatalogTool, ImportTwiceKeepsTheFavourite) {
    std::string db = (folder_ / "catalog.db").string();
    ASSERT_EQ(run(storeCommand(), {"import", "mods", write("mods.json", kMods), "--db", db}), success);
    // Reports the records merged and the total stored.
    EXPECT_EQ(out_.str(), "merged 2 mods records into " + db + "; the store holds 2\n");
    // Marks a as favourite in the store between the two imports.
    MainMPRealmService::shared().setFavorite("a", true);
    std::string second =
        R"({"mods":{"mods":[{"8lvy5owh":"c.png","yx5g":"C","4mks":"d","o9aeciejrt":"c.zip","Last added":true},)"
        R"({"8lvy5owh":"a.png","yx5g":"A2","4mks":"d","o9aeciejrt":"a.zip","Last added":false,"isFavorite":false}]}})";
    ASSERT_EQ(run(storeCommand(), {"import", "mods", write("second.json", second), "--db", db}), success);
    ASSERT_EQ(run(storeCommand(), {"list", "mods", "--db", db}), success);
    // After the second import, a takes its new title and isLastAdded but keeps the stored
    // favourite true over the file's false. b is untouched, and c, given no isFavorite, is stored
    // as false where check would print null.
    EXPECT_EQ(
        out_.str(),
        R"({"id":"a","image":"a.png","title":"A2","description":"d","file":"a.zip","isLastAdded":false,"isFavorite":true,"imageData":null})"
        "\n"
        R"({"id":"b","image":"b.png","title":"B","description":"d","file":"b.zip","isLastAdded":false,"isFavorite":true,"imageData":null})"
        "\n"
        R"({"id":"c","image":"c.png","title":"C","description":"d","file":"c.zip","isLastAdded":true,"isFavorite":false,"imageData":null})"
        "\n");
}

TEST_F(CatalogTool, UnreadableDatabaseIsReportedAndLeftAlone) {
    // 4096 bytes of z that the database cannot open.
    std::string db = write("broken.db", std::string(4096, 'z'));
    EXPECT_EQ(run(storeCommand(), {"list", "mods", "--db", db}), failure);
    EXPECT_NE(err_.str().find("cannot use the database " + db), std::string::npos) << err_.str();
    EXPECT_EQ(run(storeCommand(), {"import", "mods", write("mods.json", kMods), "--db", db}), failure);
    // The failed import leaves the file at its size and creates no -wal file beside it.
    EXPECT_EQ(fs::file_size(db), 4096u);
    EXPECT_FALSE(fs::exists(db + "-wal"));
}

TEST_F(CatalogTool, DefaultDatabaseIsTheAppsFile) {
    ASSERT_EQ(run(storeCommand(), {"import", "mods", write("mods.json", kMods)}), success);
    // Without --db the import goes to default.db in the data folder set by the fixture.
    EXPECT_TRUE(fs::exists(folder_ / "default.db"));
}

}  // namespace
}  // namespace velmora::catalog
