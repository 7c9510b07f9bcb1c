// The catalog changes on the server between two launches (an item added, a description
// rewritten): the second launch shows what the store holds, since a category's document is
// downloaded only while its store is empty, and the favourites set on the first launch stay.
#include "app/data/ContentDocuments.h"
#include "tests/faults/AppFixture.h"

namespace faultstest {
namespace {

using ChangedCatalog = AppFixture;

TEST_F(ChangedCatalog, SecondLaunchKeepsTheStoreAndItsFavourites) {
    runFlow(App::catalog, "catalog-favourites");  // loads the store; leaves drift_damage_model a favourite
    if (HasFailure()) return;
    const auto before = stored();
    ASSERT_EQ(before.size(), documentItems().size());
    ASSERT_TRUE(storedItem(kSecondItem)->isFavorite.value_or(false));

    // On the server: a new item (with its picture and archive) and a new description.
    const auto& keys = velmora::MopssesCodingCustomKeys;
    json document = json::parse(readFile(documentPath()));
    json& items = document["mods"]["mods"];
    json added = items[0];
    added[std::string(keys.image)] = "added_item.png";
    added[std::string(keys.title)] = "Added After Launch";
    added[std::string(keys.file)] = "added_item.zip";
    items.push_back(added);
    items[0][std::string(keys.description)] = "Rewritten on the server.";
    std::ofstream(documentPath(), std::ios::trunc) << document.dump();
    fs::copy_file(bed_.catalog() / "mods" / (std::string(kFirstItem) + ".png"),
                  bed_.catalog() / "mods" / "added_item.png");
    fs::copy_file(bed_.catalog() / "mods" / (std::string(kFirstItem) + ".zip"),
                  bed_.catalog() / "mods" / "added_item.zip");
    bed_.takeRequests();

    runFlow(App::catalog, "catalog-second-launch");
    if (HasFailure()) return;
    const std::string second = bed_.takeRequests();
    EXPECT_EQ(testsupport::occurrences(second, "/mods/content.json"), 0u) << second;
    const auto after = stored();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].description, before[i].description);
        EXPECT_EQ(after[i].isFavorite, before[i].isFavorite);
    }
    EXPECT_FALSE(storedItem("added_item"));
    EXPECT_TRUE(storedItem(kSecondItem)->isFavorite.value_or(false));
}

}  // namespace
}  // namespace faultstest
