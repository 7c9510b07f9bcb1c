/*
 * Tests NotificationCenter delivery: closure observers registered by name and optional sender,
 * which stay active while their ObserverToken lives, and object observers given as a shared_ptr
 * that stop being called once the object dies or is removed. Posting calls observers synchronously
 * on the posting thread and passes userInfo as std::any values.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/NotificationCenter.h"

using namespace platform;

namespace {
// Observed object whose member function records how often it was called and on which thread.
struct Screen {
    int received = 0;
    std::thread::id thread;
    void networkStatusChanged(const Notification&) {
        ++received;
        thread = std::this_thread::get_id();
    }
};
}  // namespace

TEST(NotificationCenterTest, DeliversByNameAndSenderWithUserInfo) {
    NotificationCenter center;
    int a = 0, b = 0, anyName = 0;
    std::string seen;
    int senderA = 0, senderB = 0;
    auto t1 = center.addObserver("changed", &senderA, [&](const Notification&) { ++a; });
    // A null sender matches posts from any sender, so this observer counts both posts.
    auto t2 = center.addObserver("changed", nullptr, [&](const Notification& n) {
        ++b;
        if (auto it = n.userInfo.find("kind"); it != n.userInfo.end()) seen = std::any_cast<std::string>(it->second);
    });
    auto t3 = center.addObserver("other", nullptr, [&](const Notification&) { ++anyName; });

    center.post("changed", &senderA, {{"kind", std::string("wifi")}});
    center.post("changed", &senderB);
    EXPECT_EQ(a, 1) << "an observer for one sender ignores the others";
    EXPECT_EQ(b, 2);
    EXPECT_EQ(seen, "wifi");
    EXPECT_EQ(anyName, 0);
}

TEST(NotificationCenterTest, ObjectObserverIsCalledOnThePostingThreadAndNotAfterItDies) {
    NotificationCenter center;
    auto screen = std::make_shared<Screen>();
    center.addObserver(screen, &Screen::networkStatusChanged, "networkStatusChanged");

    std::thread poster([&] { center.post("networkStatusChanged"); });
    poster.join();
    EXPECT_EQ(screen->received, 1);
    EXPECT_NE(screen->thread, std::this_thread::get_id()) << "delivery happens on the posting thread";

    std::weak_ptr<Screen> weak = screen;
    screen.reset();
    // The center holds the screen only weakly, so after the reset the dead entry is dropped
    // instead of called.
    center.post("networkStatusChanged");  // must not touch the dead screen
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(center.observerCount("networkStatusChanged"), 0u) << "a dead observer costs nothing afterwards";
}

TEST(NotificationCenterTest, DroppedTokenAndRemovedObjectAreNotCalled) {
    NotificationCenter center;
    int calls = 0;
    auto token = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
    token.reset();
    auto screen = std::make_shared<Screen>();
    center.addObserver(screen, &Screen::networkStatusChanged, "n");
    center.removeObserver(screen.get());
    center.post("n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(screen->received, 0);
    EXPECT_EQ(center.observerCount("n"), 0u);
}

TEST(NotificationCenterTest, AnObserverMayRemoveItselfWhileBeingNotified) {
    NotificationCenter center;
    int calls = 0;
    std::unique_ptr<ObserverToken> token;
    token = center.addObserver("n", nullptr, [&](const Notification&) {
        ++calls;
        // Resetting the token from inside its own callback must not break the post in progress,
        // and it keeps the second post from reaching this observer.
        token.reset();
    });
    center.post("n");
    center.post("n");
    EXPECT_EQ(calls, 1);
}
