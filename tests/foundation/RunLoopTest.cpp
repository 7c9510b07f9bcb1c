/*
 * Tests the main RunLoop's timers and delayed work, mostly under a virtual clock that moves only
 * when advance is called, so firing order can be checked exactly; the last two tests use the real
 * clock to check waking by posts from another thread and runUntil's timeout.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"

using namespace platform;

class VirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override { RunLoop::main().useVirtualClock(); }
    void TearDown() override {
        // An hour of virtual time fires anything still pending, so it cannot leak into the next
        // test that uses the shared main loop.
        RunLoop::main().advance(seconds(3600));  // drain whatever a test left behind
        RunLoop::main().useRealClock();
    }
};

TEST_F(VirtualClockTest, TimersAndDelayedWorkFireInDueOrderAndOnlyWhenTimeMoves) {
    auto& loop = RunLoop::main();
    std::vector<std::string> trace;
    auto repeating = Timer::scheduledTimer(seconds(0.1), Timer::Repeats::yes, [&](Timer&) { trace.push_back("tick"); });
    loop.postAfter(seconds(0.25), [&] { trace.push_back("delayed"); });
    Timer::scheduledTimer(seconds(0.15), Timer::Repeats::no, [&](Timer&) { trace.push_back("once"); });

    loop.runDueWork();
    EXPECT_TRUE(trace.empty()) << "nothing is due before the clock moves";

    loop.advance(seconds(0.3));
    // Due times are 0.1 tick, 0.15 once, 0.2 tick, 0.25 delayed and 0.3 tick, so work from timers
    // and postAfter runs in a single due order.
    EXPECT_EQ(trace, (std::vector<std::string>{"tick", "once", "tick", "delayed", "tick"}));

    repeating->invalidate();
    trace.clear();
    loop.advance(seconds(1));
    EXPECT_TRUE(trace.empty()) << "an invalidated timer never fires again";
}

TEST_F(VirtualClockTest, WorkPostedByATimerRunsInTheSameStep) {
    auto& loop = RunLoop::main();
    std::vector<std::string> trace;
    Timer::scheduledTimer(seconds(1), Timer::Repeats::no, [&](Timer&) {
        trace.push_back("timer");
        loop.post([&] {
            trace.push_back("posted");
            loop.postAfter(seconds(0.5), [&] { trace.push_back("later"); });
        });
    });
    loop.advance(seconds(1));
    // Work posted during a step runs in that same advance, while its own 0.5 s delay counts from
    // the 1 s mark and falls due only at 1.5 s.
    EXPECT_EQ(trace, (std::vector<std::string>{"timer", "posted"}));
    loop.advance(seconds(0.49));
    EXPECT_EQ(trace.size(), 2u);
    loop.advance(seconds(0.01));
    EXPECT_EQ(trace.back(), "later");
}

TEST_F(VirtualClockTest, ATimerCanInvalidateItselfFromItsBlockAndDiesWithoutOwners) {
    int fired = 0;
    std::weak_ptr<Timer> weak;
    {
        auto timer = Timer::scheduledTimer(seconds(0.1), Timer::Repeats::yes, [&](Timer& t) {
            if (++fired == 3) t.invalidate();
        });
        weak = timer;
    }
    // The local shared_ptr is gone here, so only the run loop's reference keeps the timer.
    EXPECT_FALSE(weak.expired()) << "the run loop keeps a scheduled timer alive";
    RunLoop::main().advance(seconds(1));
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(weak.expired()) << "an invalidated timer is released";
}

TEST(RunLoopTest, PostsFromOtherThreadsWakeRunUntil) {
    auto& loop = RunLoop::main();
    bool done = false;
    std::thread worker([&] { loop.post([&] { done = true; }); });
    EXPECT_TRUE(loop.runUntil([&] { return done; }, seconds(5)));
    worker.join();
}

TEST(RunLoopTest, RunUntilGivesUpAfterItsTimeout) {
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(20)));
}
