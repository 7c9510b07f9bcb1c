// Several threads merging, listing and writing favourites at once: nothing is lost and no
// listing ever shows part of a merge.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "app/data/ItemStoreService.h"
#include "app/data/MopsRealmManager.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "StoreFixture.h"

namespace velmora {
namespace {

using testing_support::item;

// Every merge lists these same base ids again, so a listing must always begin with base0 to base59
// in that order.
constexpr int kBase = 60;
constexpr int kNew = 40;
// Fifteen merges per merger thread and fifteen server saves, each with a distinct id "s0" to
// "s14", so the final server count equals kRounds.
constexpr int kRounds = 15;

// A merge that retitles every base item to `title` and adds kNew items of its own prefix.
std::vector<MainStruct> mergeList(const std::string& title, const std::string& prefix) {
    std::vector<MainStruct> list;
    // Base items carry an explicit false flag, so favourites set concurrently must survive merges
    // that name them as unfavourited.
    for (int i = 0; i < kBase; ++i) list.push_back(item("base" + std::to_string(i), title, false));
    for (int i = 0; i < kNew; ++i) list.push_back(item(prefix + std::to_string(i), title));
    return list;
}

class StoreConcurrency : public testing_support::StoreTest {};

TEST_F(StoreConcurrency, MergesListingsAndFavouritesInterleaveSafely) {
    const MainMPRealmService& store = MainMPRealmService::shared();
    std::vector<MainStruct> base;
    for (int i = 0; i < kBase; ++i) base.push_back(item("base" + std::to_string(i), "base"));
    store.saveItems(base);

    std::atomic<bool> failed{false};
    // Starts at 2 to match the two merger threads; the listers keep listing until both have
    // finished.
    std::atomic<int> mergersRunning{2};
    auto merger = [&](std::string title, std::string prefix) {
        for (int round = 0; round < kRounds; ++round) store.saveItems(mergeList(title + std::to_string(round), prefix));
        --mergersRunning;
    };
    std::atomic<int> favouritesSet{0};
    auto favouriter = [&] {
        for (int i = 0; i < kBase; ++i) {
            store.setFavorite("base" + std::to_string(i), true);
            // Published only after setFavorite returns, so every index below this value was
            // already committed.
            favouritesSet = i + 1;
        }
    };
    auto lister = [&] {
        while (mergersRunning > 0 && !failed) {
            // Read before the fetch: any favourite counted here was committed before the listing
            // began, so it must show in that listing.
            int atLeastFavourite = favouritesSet;
            std::vector<MainStruct> items = store.fetchAllItems();
            std::set<std::string> titles;
            int ofX = 0, ofY = 0, favourites = 0;
            for (int i = 0; i < static_cast<int>(items.size()); ++i) {
                const MainStruct& it = items[i];
                // Only the first kBase entries are base items, checked by id position, flag and
                // title.
                if (i < kBase) {
                    titles.insert(it.title);
                    if (it.id != "base" + std::to_string(i)) failed = true;
                    if (i < atLeastFavourite && !it.isFavorite.value_or(false)) failed = true;
                    favourites += it.isFavorite.value_or(false);
                }
                // Base ids start with "b", so these counts hold only the newcomers x0 to x39 and
                // y0 to y39.
                ofX += it.id.view().starts_with("x");
                ofY += it.id.view().starts_with("y");
            }
            // Every merge retitles all base items and adds all its newcomers in one commit.
            if (titles.size() != 1 || (ofX != 0 && ofX != kNew) || (ofY != 0 && ofY != kNew)) failed = true;
            // The length must be the base plus whole merges, for example 60 + 40 + 0 = 100 once
            // only "x" has merged, or 140 once both have; any other length means stray items.
            if (items.size() != static_cast<std::size_t>(kBase + ofX + ofY)) failed = true;
        }
    };
    // Writes a different store at the same time as the item merges and listings.
    auto servers = [&] {
        for (int round = 0; round < kRounds; ++round)
            ServerRealmManagerSharedImp::shared().saveServers({{"s" + std::to_string(round), "S", "EU", "1"}});
    };

    std::vector<std::thread> threads;
    // Title and prefix share a letter, so titles read "x0" to "x14" and ids "x0" to "x39".
    threads.emplace_back(merger, "x", "x");
    threads.emplace_back(merger, "y", "y");
    threads.emplace_back(favouriter);
    threads.emplace_back(lister);
    threads.emplace_back(lister);
    threads.emplace_back(servers);
    for (auto& t : threads) t.join();

    EXPECT_FALSE(failed);
    std::vector<MainStruct> items = store.fetchAllItems();
    // 60 base items + 2 × 40 newcomers = 140; repeated merges add nothing new.
    ASSERT_EQ(items.size(), static_cast<std::size_t>(kBase + 2 * kNew));
    for (int i = 0; i < kBase; ++i) EXPECT_TRUE(items[i].isFavorite.value_or(false)) << items[i].id;
    EXPECT_EQ(ServerRealmManagerSharedImp::shared().fetchAllServers().size(), static_cast<std::size_t>(kRounds));
}

}  // namespace
}  // namespace velmora
