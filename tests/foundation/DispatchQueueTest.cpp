/*
 * Exercises DispatchQueue's serial ordering, synchronous entry from the main thread while queued
 * work posts back to main, reentrant sync, delayed work driven by the main RunLoop's virtual
 * clock, and draining on destruction. Several tests use an empty sync as a barrier: on a serial
 * queue its return means every earlier async block has finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/foundation/DispatchQueue.h"

using namespace platform;

TEST(DispatchQueueTest, SerialQueueRunsWorkInOrderOffTheMainThread) {
    DispatchQueue queue("com.velmora.test.serial");
    std::vector<int> order;
    std::atomic<bool> offMain{true};
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            if (RunLoop::main().isMainThread()) offMain = false;
            order.push_back(i);
        });
    queue.sync([] {});
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(offMain);
}

TEST(DispatchQueueTest, MainEntersSerialQueueSynchronouslyWhileItPostsBackToMain) {
    DispatchQueue queue("com.velmora.test.access");
    std::atomic<int> postedBack{0};
    int ranOnMain = 0;
    // The queue keeps posting to the main queue while the main thread repeatedly waits on it.
    for (int round = 0; round < 200; ++round) {
        queue.async([&] {
            DispatchQueue::main().async([&] { ++ranOnMain; });
            postedBack++;
        });
        // Two main-queue blocks per round give the 400 expected; they are expected to run only
        // once runUntil drives the main loop, after all 200 sync calls have returned.
        queue.sync([&] { DispatchQueue::main().async([&] { ++ranOnMain; }); });
    }
    EXPECT_EQ(postedBack.load(), 200);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ranOnMain == 400; }, seconds(5)));
}

TEST(DispatchQueueTest, SyncOnTheQueueItselfRunsInline) {
    DispatchQueue queue("com.velmora.test.reentrant");
    bool inner = false;
    // The nested sync targets the queue whose block is already running, so it has to run inline;
    // waiting for the queue to free up would never end.
    queue.sync([&] { queue.sync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

TEST(DispatchQueueTest, AsyncAfterOnASerialQueueFollowsTheVirtualClock) {
    auto& loop = RunLoop::main();
    loop.useVirtualClock();
    DispatchQueue queue("com.velmora.test.delayed");
    std::atomic<bool> ran{false};
    queue.asyncAfter(seconds(7), [&] { ran = true; });
    // 6.9 s is short of the 7 s delay, so nothing is due yet; the further 0.1 s reaches it
    // exactly.
    loop.advance(seconds(6.9));
    queue.sync([] {});
    EXPECT_FALSE(ran);
    loop.advance(seconds(0.1));
    queue.sync([] {});
    EXPECT_TRUE(ran);
    loop.useRealClock();
}

TEST(DispatchQueueTest, DestroyingAQueueRunsWorkAlreadySubmitted) {
    std::atomic<int> ran{0};
    {
        DispatchQueue queue("com.velmora.test.drain");
        for (int i = 0; i < 50; ++i) queue.async([&] { ran++; });
    }
    EXPECT_EQ(ran.load(), 50);
}
