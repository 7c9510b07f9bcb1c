/*
 * Checks that log lines written concurrently by several threads arrive in a LogCapture whole and
 * distinct, and how Error builds its descriptions.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/foundation/Log.h"

using namespace platform;

TEST(LogTest, LinesFromManyThreadsNeverInterleave) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) log("thread " + std::to_string(t) + " line " + std::to_string(i) + " end");
        });
    for (auto& th : threads) th.join();
    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 800u);
    std::set<std::string> unique(lines.begin(), lines.end());
    // 800 distinct lines, each starting and ending intact, show that no line was merged with or
    // split by another thread's output.
    EXPECT_EQ(unique.size(), 800u);
    for (const auto& l : lines) EXPECT_TRUE(l.starts_with("thread ") && l.ends_with(" end")) << l;
}

TEST(ErrorTest, DescribesItself) {
    Error bare{"Error", 0, {}};
    // Without a localized description in userInfo, the text is built from the domain and the code.
    EXPECT_EQ(bare.localizedDescription(), "The operation couldn\u2019t be completed. (Error error 0.)");
    Error timeout{"NSURLErrorDomain", -1001, {{Error::kLocalizedDescriptionKey, "The request timed out."}}};
    EXPECT_EQ(timeout.localizedDescription(), "The request timed out.");
    EXPECT_EQ(timeout.description(), "Error Domain=NSURLErrorDomain Code=-1001 \"The request timed out.\"");
}
