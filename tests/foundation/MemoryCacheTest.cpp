/*
 * Tests MemoryCache, a keyed store that evicts the least recently used entry when its count limit
 * or its total cost limit would be exceeded, where reads count as use. It also checks concurrent
 * access from several threads, and that a cache built with eviction on memory pressure is emptied
 * when MemoryPressure reports while others keep their contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/MemoryCache.h"

using platform::MemoryCache;

TEST(MemoryCacheTest, LeastRecentlyUsedGoesFirstUnderCountAndCostLimits) {
    MemoryCache<std::string, int> byCount(2);
    byCount.setObject("a", 1);
    byCount.setObject("b", 2);
    EXPECT_EQ(byCount.object("a"), 1);  // a is now more recent than b
    byCount.setObject("c", 3);
    EXPECT_FALSE(byCount.object("b"));
    EXPECT_EQ(byCount.object("a"), 1);
    EXPECT_EQ(byCount.object("c"), 3);

    MemoryCache<std::string, int> byCost(0, 100);
    byCost.setObject("big", 1, 60);
    byCost.setObject("small", 2, 30);
    byCost.setObject("big", 3, 50);  // replacing counts the new cost only
    EXPECT_EQ(byCost.totalCost(), 80u);
    // Before this insert, big 50 plus small 30 is 80; adding 40 makes 120, over the limit of 100,
    // and dropping small alone brings it to 90.
    byCost.setObject("more", 4, 40);  // evicts "small", the least recently used
    EXPECT_FALSE(byCost.object("small"));
    EXPECT_EQ(byCost.object("big"), 3);

    // A lower limit evicts at once, least recently used first; a higher one evicts nothing.
    byCost.setObject("tiny", 5, 5);  // big 50, more 40, tiny 5
    EXPECT_EQ(byCost.object("big"), 3);
    // Lowering the limit from a total of 95 to 50 drops more (40) and then tiny (5) in order of
    // use, since big was just read and is the most recent.
    byCost.setTotalCostLimit(50);
    EXPECT_EQ(byCost.totalCostLimit(), 50u);
    EXPECT_FALSE(byCost.object("more"));
    EXPECT_FALSE(byCost.object("tiny"));
    EXPECT_EQ(byCost.object("big"), 3);
    byCost.setTotalCostLimit(100);
    EXPECT_EQ(byCost.totalCost(), 50u);

    byCost.removeAllObjects();
    EXPECT_EQ(byCost.count(), 0u);
    EXPECT_EQ(byCost.totalCost(), 0u);
}

TEST(MemoryCacheTest, SafeFromManyThreads) {
    MemoryCache<int, std::vector<int>> cache(64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Keys 0 to 99 under a count limit of 64 force evictions while other threads read,
                // so the size check on what object returns would catch a torn value.
                cache.setObject((i * 7 + t) % 100, std::vector<int>(8, i), 8);
                if (auto v = cache.object(i % 100)) {
                    EXPECT_EQ(v->size(), 8u);
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_LE(cache.count(), 64u);
}

TEST(MemoryCacheTest, MemoryPressureEmptiesOnlyCachesThatAskForIt) {
    MemoryCache<std::string, int> evicting(0, 0, platform::EvictionOnMemoryPressure::yes);
    MemoryCache<std::string, int> keeping;
    {
        MemoryCache<std::string, int> gone(0, 0, platform::EvictionOnMemoryPressure::yes);
        gone.setObject("x", 1);
    }  // a destroyed cache is no longer told
    evicting.setObject("a", 1, 10);
    keeping.setObject("a", 1, 10);
    std::thread reporter([] { platform::MemoryPressure::shared().report(); });
    reporter.join();
    EXPECT_EQ(evicting.count(), 0u);
    EXPECT_EQ(evicting.totalCost(), 0u);
    EXPECT_EQ(keeping.object("a"), 1);
    evicting.setObject("b", 2);  // still usable afterwards
    EXPECT_EQ(evicting.object("b"), 2);
}
