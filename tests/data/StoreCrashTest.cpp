// A process killed in the middle of a merge leaves a store that opens with all or none of that
// merge and every favourite set before it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/data/MopsRealmManager.h"
#include "StoreFixture.h"

namespace velmora {
namespace {

using testing_support::item;

constexpr int kFavourites = 50;
constexpr int kPerMerge = 40000;

class StoreCrash : public testing_support::StoreTest {};

TEST_F(StoreCrash, KilledMergeIsAllOrNothingAndFavouritesStay) {
    const MainMPRealmService& store = MainMPRealmService::shared();
    std::vector<MainStruct> first;
    for (int i = 0; i < kFavourites; ++i) first.push_back(item("fav" + std::to_string(i)));
    store.saveItems(first);
    for (int i = 0; i < kFavourites; i += 2) store.setFavorite("fav" + std::to_string(i), true);
    ContentDatabase::useFile(databaseFile());  // no connection crosses the fork

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // Merges that name the favourites with the flag off, and many newcomers each.
        for (int round = 0;; ++round) {
            std::vector<MainStruct> list;
            for (int i = 0; i < kFavourites; ++i) list.push_back(item("fav" + std::to_string(i), "r", false));
            for (int i = 0; i < kPerMerge; ++i)
                list.push_back(item("r" + std::to_string(round) + "-" + std::to_string(i), "r"));
            char tick = 'm';
            if (::write(pipeFds[1], &tick, 1) != 1) ::_exit(1);
            store.saveItems(list);
        }
    }
    ::close(pipeFds[1]);
    char tick;
    // Let one merge commit, then kill the second one while it runs.
    ASSERT_EQ(::read(pipeFds[0], &tick, 1), 1);
    ASSERT_EQ(::read(pipeFds[0], &tick, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    std::vector<MainStruct> items = store.fetchAllItems();
    ASSERT_GE(items.size(), static_cast<std::size_t>(kFavourites + kPerMerge));
    EXPECT_EQ((items.size() - kFavourites) % kPerMerge, 0u) << "a merge was partly stored: " << items.size();
    for (int i = 0; i < kFavourites; ++i) {
        EXPECT_EQ(items[i].id, "fav" + std::to_string(i));
        EXPECT_EQ(items[i].isFavorite.value_or(false), i % 2 == 0) << items[i].id;
    }
    // The store still takes writes.
    store.setFavorite("fav1", true);
    EXPECT_TRUE(store.fetchAllItems()[1].isFavorite.value_or(false));
}

}  // namespace
}  // namespace velmora
