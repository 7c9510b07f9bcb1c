// The store services: merge, listing, preview bytes and favourites.
#include <gtest/gtest.h>

#include "app/data/ItemStoreService.h"
#include "app/data/MopsRealmManager.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "app/data/TracksConfiguratorForRealm.h"
#include "platform/foundation/Log.h"
#include "platform/objectdb/ObjectDatabase.h"
#include "StoreFixture.h"

namespace velmora {
namespace {

using testing_support::item;
using Category = EnhancementDetailScreenTypeEnum;

// "id:title:F|-" per item, so a listing reads as one line.
std::string contents(const std::vector<MainStruct>& items) {
    // Renders a listing as text, for example "a:Title:F b:Title:-:png", so that one string
    // comparison checks ids, order, titles, flags and preview bytes.
    std::string text;
    for (const MainStruct& i : items) {
        if (!text.empty()) text += " ";
        text += i.id + ":" + i.title + ":" + (i.isFavorite.value_or(false) ? "F" : "-");
        // The marker makes any expected string fail if the store hands back an item with no flag
        // at all.
        if (!i.isFavorite) text += "?";  // listings always carry the flag
        if (i.imageData) text += ":" + std::string(i.imageData->view());
    }
    return text;
}

// Each test runs once per category, against that category's store as returned by itemStoreService.
class ItemStore : public testing_support::StoreTest, public testing::WithParamInterface<Category> {
protected:
    const ItemStoreService& store() const { return itemStoreService(GetParam()); }
};

TEST_P(ItemStore, EmptyUntilTheFirstMerge) {
    EXPECT_EQ(store().category(), GetParam());
    EXPECT_TRUE(store().fetchAllItems().empty());
    // An empty merge is accepted and creates nothing.
    store().saveItems({});
    EXPECT_TRUE(store().fetchAllItems().empty());
}

TEST_P(ItemStore, FavouriteSurvivesLaterMerges) {
    store().saveItems({item("a"), item("b")});
    EXPECT_EQ(contents(store().fetchAllItems()), "a:Title:- b:Title:-");
    store().setFavorite("a", true);
    // Neither an explicit false flag nor an absent flag in a merge clears a favourite; only
    // setFavorite does, as the last step shows.
    store().saveItems({item("a", "New", false)});
    store().saveItems({item("a", "Newer")});
    EXPECT_EQ(contents(store().fetchAllItems()), "a:Newer:F b:Title:-");
    store().setFavorite("a", false);
    EXPECT_EQ(contents(store().fetchAllItems()), "a:Newer:- b:Title:-");
}

TEST_P(ItemStore, OrderOfFirstAdditionAndNothingRemoved) {
    store().saveItems({item("a"), item("b")});
    // "c" is new, so it takes its true flag and goes after the existing items; "a" keeps its first
    // position, and "b", absent from this merge, stays.
    store().saveItems({item("c", "C", true), item("a", "A2")});
    EXPECT_EQ(contents(store().fetchAllItems()), "a:A2:- b:Title:- c:C:F");
}

TEST_P(ItemStore, DuplicateIdsInOneListMakeOneObject) {
    // The later record's title wins, but its false flag does not clear the true flag set by the
    // earlier one.
    store().saveItems({item("a", "First", true), item("a", "Second", false)});
    EXPECT_EQ(contents(store().fetchAllItems()), "a:Second:F");
}

TEST_P(ItemStore, UnknownIdsChangeNothingAndValuesAreNeverSql) {
    store().saveItems({item("a")});
    store().setFavorite("missing", true);
    // Ids shaped like SQL or a wildcard must match no row, just as "missing" does.
    store().setFavorite("a' OR '1'='1", true);
    store().setFavorite("%", true);
    int calls = 0;
    // The completion callback runs only when the id exists; here it is never called.
    store().updateImageData("missing", platform::Data::fromString("x"), [&] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(contents(store().fetchAllItems()), "a:Title:-");
}

TEST_P(ItemStore, PreviewBytesAreStoredAndReplacedByMerges) {
    store().saveItems({item("a"), item("b")});
    int calls = 0;
    store().updateImageData("a", platform::Data::fromString("png"), [&] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(contents(store().fetchAllItems()), "a:Title:-:png b:Title:-");
    // A merged record without bytes clears them; one with bytes replaces them.
    store().saveItems({item("a"), item("b", "Title", std::nullopt, "new")});
    EXPECT_EQ(contents(store().fetchAllItems()), "a:Title:- b:Title:-:new");
}

TEST_P(ItemStore, NewObjectsTakeImageDataOnlyForModsAndCars) {
    store().saveItems({item("a", "Title", std::nullopt, "bytes")});
    // Only a newly created object differs by category: mops and cars keep the merged bytes, while
    // tracks and maps drop them.
    bool takes = GetParam() == Category::mops || GetParam() == Category::cars;
    EXPECT_EQ(contents(store().fetchAllItems()), takes ? "a:Title:-:bytes" : "a:Title:-");
}

TEST_P(ItemStore, ListingWithoutBytesTakesThemOneItemAtATime) {
    EXPECT_FALSE(store().hasItems());
    EXPECT_TRUE(store().fetchAllItemsWithoutImageData().empty());
    // Enough long texts to fill several of the listing's shared blocks, and one longer than a block.
    std::vector<MainStruct> records;
    for (int i = 0; i < 400; ++i) {
        MainStruct record =
            item("item_" + std::to_string(i), "A title long enough to leave the record " + std::to_string(i));
        // About 300 characters each, cycling the letters a to z, with item_7 at 70000 characters,
        // far longer than a single block.
        record.description = std::string(i == 7 ? 70000 : 300, static_cast<char>('a' + i % 26));
        // Every third item is marked last-added, so the light listing must carry that field too.
        record.isLastAdded = i % 3 == 0;
        records.push_back(record);
    }
    store().saveItems(records);
    store().setFavorite("item_5", true);
    store().updateImageData("item_5", platform::Data::fromString("png"), [] {});
    EXPECT_TRUE(store().hasItems());

    std::vector<MainStruct> full = store().fetchAllItems(), light = store().fetchAllItemsWithoutImageData();
    ASSERT_EQ(full.size(), 400u);
    ASSERT_TRUE(full[5].imageData);
    // Once item_5's bytes are cleared, the full listing must equal the light one, field for field.
    full[5].imageData.reset();
    EXPECT_EQ(light, full);
    EXPECT_EQ(light[7].description.size(), 70000u);
    EXPECT_TRUE(light[5].isFavorite.value_or(false));

    EXPECT_EQ(store().imageData("item_5"), platform::Data::fromString("png"));
    // Per-item lookup: an item without bytes and an unknown id both give an empty result.
    EXPECT_FALSE(store().imageData("item_6"));
    EXPECT_FALSE(store().imageData("missing"));
}

// Names each instance by categoryName, so the test names show the category.
INSTANTIATE_TEST_SUITE_P(AllCategories, ItemStore,
                         testing::Values(Category::mops, Category::cars, Category::tracks, Category::сartographic),
                         [](const testing::TestParamInfo<Category>& info) {
                             return std::string(categoryName(info.param));
                         });

class Stores : public testing_support::StoreTest {};

TEST_F(Stores, CategoriesAreSeparateAndSurviveReopening) {
    MainMPRealmService::shared().saveItems({item("a")});
    TracksConfiguratorForRealm::shared().saveItems({item("t")});
    MainMPRealmService::shared().setFavorite("a", true);
    ContentDatabase::useFile(databaseFile());  // closes; the next operation reopens the file
    EXPECT_EQ(contents(MainMPRealmService::shared().fetchAllItems()), "a:Title:F");
    EXPECT_EQ(contents(TracksConfiguratorForRealm::shared().fetchAllItems()), "t:Title:-");
    EXPECT_TRUE(itemStoreService(Category::cars).fetchAllItems().empty());
}

TEST_F(Stores, ServersMergeInOrderOfFirstAddition) {
    const auto& servers = ServerRealmManagerSharedImp::shared();
    EXPECT_TRUE(servers.fetchAllServers().empty());
    servers.saveServers({{"1", "One", "EU", "1"}, {"2", "Two", "US", "2"}});
    // Within one merge the later record for id "3" wins, and "1" keeps its first place while
    // taking the new values.
    servers.saveServers({{"3", "Three", "EU", "3"}, {"1", "One v2", "ASIA", "0.1"}, {"3", "Three v2", "EU", "3"}});
    EXPECT_EQ(servers.fetchAllServers(),
              (std::vector<ServerENT>{
                  {"1", "One v2", "ASIA", "0.1"}, {"2", "Two", "US", "2"}, {"3", "Three v2", "EU", "3"}}));
}

TEST_F(Stores, FileLivesWhereToldWithASchemaVersion) {
    MainMPRealmService::shared().saveItems({item("a")});
    EXPECT_TRUE(std::filesystem::exists(databaseFile()));
    EXPECT_EQ(ContentDatabase::shared()->configuration().schemaVersion, ContentDatabase::schemaVersion);
    EXPECT_EQ(ContentDatabase::defaultFileURL(), folder_.path() / "default.db");
}

TEST_F(Stores, UnopenableLocationLogsAndAbsorbs) {
    platform::LogCapture capture;
    // Nothing can be created under /proc, so opening fails; the writes are absorbed, the listing
    // is empty and the failure is logged.
    ContentDatabase::useFile("/proc/velmora-no-such-place/default.db");
    MainMPRealmService::shared().saveItems({item("a")});
    MainMPRealmService::shared().setFavorite("a", true);
    EXPECT_TRUE(MainMPRealmService::shared().fetchAllItems().empty());
    EXPECT_TRUE(capture.contains("Object database: cannot open /proc/velmora-no-such-place/default.db"));
}

}  // namespace
}  // namespace velmora
