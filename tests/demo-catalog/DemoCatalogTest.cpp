// The demo catalog: documents the app's own decoder accepts, pictures and archives that are
// real files, and byte-identical output for one seed.
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/data/ContentDocumentDecoder.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/demo-catalog/CatalogText.h"
#include "tools/demo-catalog/DemoCatalog.h"

namespace {

namespace fs = std::filesystem;
using velmora::EnhancementDetailScreenTypeEnum;

// Small pictures keep the three generations quick; everything else is as in the real catalog.
democatalog::GeneratorOptions testOptions(std::uint64_t seed = 1) {
    // Seed 1 unless told otherwise; only the picture size differs from the generator's defaults.
    democatalog::GeneratorOptions options;
    options.seed = seed;
    options.pictureWidth = 120;
    options.pictureHeight = 80;
    return options;
}

std::string readFile(const fs::path& path) {
    // Binary mode keeps the bytes unchanged, which the PNG signature check and the byte-for-byte
    // tree comparison rely on.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keyed by path relative to the root, so two trees compare equal only when both their file names
// and their contents match.
std::map<std::string, std::string> readTree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[entry.path().lexically_relative(root).string()] = readFile(entry.path());
    }
    return files;
}

// Lists only the entries whose whole content reads back and is non-empty; an empty or short entry
// is left out of the count.
std::vector<std::string> zipEntries(const std::string& bytes) {
    std::vector<std::string> names;
    auto reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_memory(reader, bytes.data(), bytes.size()) == ARCHIVE_OK) {
        archive_entry* entry = nullptr;
        while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            // Sized from the entry header, so a read that returns fewer bytes than this leaves the
            // entry out.
            std::string content(static_cast<size_t>(archive_entry_size(entry)), '\0');
            if (archive_read_data(reader, content.data(), content.size()) == static_cast<la_ssize_t>(content.size()) &&
                !content.empty())
                names.push_back(archive_entry_pathname(entry));
        }
    }
    // Freed on every path, including when opening the archive fails.
    archive_read_free(reader);
    return names;
}

class DemoCatalogTest : public ::testing::Test {
protected:
    // The "first" catalog is generated once for the whole suite, and every test reads it; later
    // tests write only to their own subfolders.
    static void SetUpTestSuite() {
        folder_ = std::make_unique<testsupport::TemporaryFolder>("demo-catalog");
        base_ = folder_->path();
        first_ = democatalog::generateDemoCatalog(base_ / "first", testOptions());
        ASSERT_TRUE(first_.ok) << first_.error;
    }
    static void TearDownTestSuite() { folder_.reset(); }

    static std::unique_ptr<testsupport::TemporaryFolder> folder_;
    static fs::path base_;
    static democatalog::GenerationResult first_;
};

// Static members need these out-of-class definitions; SetUpTestSuite fills them before any test
// runs.
std::unique_ptr<testsupport::TemporaryFolder> DemoCatalogTest::folder_;
fs::path DemoCatalogTest::base_;
democatalog::GenerationResult DemoCatalogTest::first_;

TEST_F(DemoCatalogTest, DocumentsDecodeWithTheAppsDecoder) {
    for (auto category : velmora::allCategories) {
        auto name = std::string(velmora::categoryName(category));
        SCOPED_TRACE(name);
        auto folder = base_ / "first" / name;
        auto decoded = velmora::decodeItems(category, readFile(folder / "content.json"));
        ASSERT_TRUE(decoded) << decoded.error().description();
        const auto& items = decoded.value();
        EXPECT_GE(items.size(), 40u);
        EXPECT_LE(items.size(), 60u);
        // The generator's result counts items per category, indexed by the enum's integer value.
        EXPECT_EQ(static_cast<int>(items.size()), first_.items[static_cast<int>(category)]);

        std::set<std::string> titles;
        std::set<std::string> descriptions;
        std::set<std::string> ids;
        int lastAdded = 0;
        for (const auto& item : items) {
            titles.insert(item.title);
            descriptions.insert(item.description);
            ids.insert(item.id);
            lastAdded += item.isLastAdded;
            EXPECT_EQ(item.image, item.id + ".png");
            EXPECT_EQ(item.file, item.id + ".zip");
            auto png = readFile(folder / item.image.view());
            ASSERT_GT(png.size(), 8u) << item.image;
            // Compares the fixed 8-byte PNG signature; the size check above keeps substr within
            // range.
            EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << item.image;
            // Each archive must hold exactly two non-empty entries.
            EXPECT_EQ(zipEntries(readFile(folder / item.file.view())).size(), 2u) << item.file;
        }
        EXPECT_EQ(titles.size(), items.size());
        EXPECT_EQ(descriptions.size(), items.size());
        EXPECT_EQ(ids.size(), items.size());
        // Some items are last-added, but never all of them.
        EXPECT_GE(lastAdded, 3);
        EXPECT_LT(lastAdded, static_cast<int>(items.size()));
    }
    // The cars document keeps "mods" as its outer member.
    EXPECT_EQ(readFile(base_ / "first" / "cars" / "content.json").find("\"mods\": {"), 4u);
}

TEST_F(DemoCatalogTest, ServersHaveRegionsAndAddressesWithAndWithoutPorts) {
    auto decoded = velmora::decodeServers(readFile(base_ / "first" / "servers" / "content.json"));
    ASSERT_TRUE(decoded) << decoded.error().description();
    const auto& servers = decoded.value();
    EXPECT_GE(servers.size(), 20u);
    EXPECT_EQ(static_cast<int>(servers.size()), first_.servers);
    std::set<std::string> ids;
    int withPort = 0;
    for (const auto& server : servers) {
        ids.insert(server.id);
        EXPECT_FALSE(server.region.empty());
        // A colon in the address marks a port; the catalog must mix addresses with and without
        // one.
        withPort += server.ip.find(':') != std::string::npos;
    }
    EXPECT_EQ(ids.size(), servers.size());
    EXPECT_GT(withPort, 0);
    EXPECT_LT(withPort, static_cast<int>(servers.size()));
}

TEST_F(DemoCatalogTest, SameSeedGivesIdenticalFilesAndAnotherSeedDoesNot) {
    // Same seed and options into a fresh folder; the byte-for-byte equality below proves the
    // output is deterministic.
    auto again = democatalog::generateDemoCatalog(base_ / "again", testOptions());
    ASSERT_TRUE(again.ok) << again.error;
    auto first = readTree(base_ / "first");
    EXPECT_EQ(first, readTree(base_ / "again"));

    // Regenerating over an earlier output replaces it.
    ASSERT_TRUE(democatalog::generateDemoCatalog(base_ / "again", testOptions(7)).ok);
    // "again" now holds the seed-7 output, so its maps document differs from the seed-1 one, which
    // shows the earlier files were replaced.
    EXPECT_NE(readFile(base_ / "first" / "mods" / "content.json"), readFile(base_ / "again" / "mods" / "content.json"));
}

TEST_F(DemoCatalogTest, RefusesAFolderItDidNotMake) {
    auto foreign = base_ / "foreign";
    fs::create_directories(foreign);
    // A file the generator did not write makes the folder foreign; the generator must fail and
    // leave the file untouched.
    std::ofstream(foreign / "notes.txt") << "keep me";
    auto result = democatalog::generateDemoCatalog(foreign, testOptions());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(readFile(foreign / "notes.txt"), "keep me");
}

// A count past what the word lists can name (maps have 140 titles): every category gets exactly
// that many distinct items, and every item a picture, painted or shared.
TEST_F(DemoCatalogTest, ACountPastTheWordListsGivesThatManyDistinctItems) {
    auto options = testOptions();
    options.items = 1000;
    // 1000 items share only 3 painted pictures, so most pictures are reused.
    options.distinctPictures = 3;
    auto result = democatalog::generateDemoCatalog(base_ / "large", options);
    ASSERT_TRUE(result.ok) << result.error;
    for (auto category : velmora::allCategories) {
        auto name = std::string(velmora::categoryName(category));
        SCOPED_TRACE(name);
        auto folder = base_ / "large" / name;
        auto decoded = velmora::decodeItems(category, readFile(folder / "content.json"));
        ASSERT_TRUE(decoded) << decoded.error().description();
        const auto& items = decoded.value();
        ASSERT_EQ(items.size(), 1000u);
        EXPECT_EQ(result.items[static_cast<int>(category)], 1000);
        std::set<std::string> titles, ids, pictures;
        for (const auto& item : items) {
            titles.insert(item.title);
            ids.insert(item.id);
            pictures.insert(readFile(folder / item.image.view()));
        }
        EXPECT_EQ(titles.size(), 1000u);
        EXPECT_EQ(ids.size(), 1000u);
        // Counts distinct picture contents, not file names: exactly the three painted ones.
        EXPECT_EQ(pictures.size(), 3u);
        EXPECT_EQ(pictures.begin()->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
}

TEST(DemoCatalogText, SlugsAreFileNameSafe) {
    // Lowercases, turns spaces into underscores and drops apostrophes and brackets.
    EXPECT_EQ(democatalog::slugify("Kestrel Strada RS '92"), "kestrel_strada_rs_92");
    EXPECT_EQ(democatalog::slugify("Lake Varna Circuit (Night)"), "lake_varna_circuit_night");
    EXPECT_EQ(democatalog::slugify("Summer Slicks Pack"), "summer_slicks_pack");
}

}  // namespace
