// Each fault switch of the local catalog server: nothing crashes, every operation completes
// exactly once (with nothing while the fault lasts), and the next attempt succeeds once the
// fault is gone.
#include <atomic>

#include "app/remote/ApiManagerSender.h"
#include "tests/remote/RemoteFixture.h"

using namespace remotetest;
using E = velmora::EnhancementDetailScreenTypeEnum;

namespace {

// Counters are atomic so the closures can bump them from whatever thread calls them. A success
// counts only when the delivered bytes match the expected ones.
struct Round {
    std::atomic<int> contentCalls{0}, contentSuccesses{0};
    std::atomic<int> imageCalls{0}, imageSuccesses{0};
    std::atomic<int> archiveCalls{0}, archiveSuccesses{0};
    int total() const { return contentCalls + imageCalls + archiveCalls; }
    int successes() const { return contentSuccesses + imageSuccesses + archiveSuccesses; }
};

class FaultSwitchTest : public RemoteFixture {
protected:
    void SetUp() override {
        RemoteFixture::SetUp();
        // Six items give the previews mods-0 to mods-3 and the archive mods-5 that each round
        // uses.
        writeCategory(root, E::mops, 6);
        startServer();
        startSession();
    }

    // One content load, `pictures` previews and one archive, all at once.
    void runRound(Round& r, int pictures = 4) {
        velmora::ApiManagerSender(*controller)
            .fetchContent(
                E::mops,
                [&](std::vector<velmora::MainStruct>) {
                    ++r.contentCalls;
                    ++r.contentSuccesses;
                },
                [&](const platform::Error&) { ++r.contentCalls; });
        // Each preview closure keeps its own index so it can compare against that item's expected
        // bytes.
        for (int i = 0; i < pictures; ++i)
            controller->downloadPreviewImage("/mods/mods-" + std::to_string(i) + ".png",
                                             [&r, i](std::optional<platform::Data> d) {
                                                 ++r.imageCalls;
                                                 if (d && d->view() == previewBytes("mods-" + std::to_string(i)))
                                                     ++r.imageSuccesses;
                                             });
        controller->downloadArchive("/mods/mods-5.zip", [&](std::optional<platform::Data> d) {
            ++r.archiveCalls;
            if (d && d->view() == archiveBytes("mods-5")) ++r.archiveSuccesses;
        });
        // A full round is pictures + 2 completions, 6 by default. The 60 s limit leaves room for
        // the latency and fault cases.
        ASSERT_TRUE(waitFor([&] { return r.total() >= pictures + 2; }, platform::seconds(60)));
        // Draining after the wait lets any extra completion show up in the exact counts below.
        drainMainQueue();
        EXPECT_EQ(r.contentCalls, 1);
        EXPECT_EQ(r.imageCalls, pictures);
        EXPECT_EQ(r.archiveCalls, 1);
    }

    void expectRecovery() {
        // Empty switches turn every fault off.
        server->setFaults({});
        Round after;
        runRound(after);
        // One content load, four previews and one archive add up to 6 successes.
        EXPECT_EQ(after.successes(), 6);
    }
};

TEST_F(FaultSwitchTest, ServerErrorsFailEverythingThenRecover) {
    catalogserver::FaultSwitches f;
    f.serverErrors = true;
    server->setFaults(f);
    Round r;
    runRound(r);
    EXPECT_EQ(r.successes(), 0);
    EXPECT_TRUE(log.contains("Error downloading file: Optional([request-id "));
    EXPECT_TRUE(log.contains("internal server error (503)"));
    expectRecovery();
}

TEST_F(FaultSwitchTest, EveryNthFailureFailsSomeThenRecover) {
    catalogserver::FaultSwitches f;
    // With every second request failing, some operations fail, but not necessarily all of them.
    f.failEveryNth = 2;
    server->setFaults(f);
    Round r;
    runRound(r);
    EXPECT_LT(r.successes(), 6);
    expectRecovery();
}

TEST_F(FaultSwitchTest, ConnectionsDroppedMidBodyCompleteWithNothingThenRecover) {
    catalogserver::FaultSwitches f;
    f.dropMidBody = true;
    server->setFaults(f);
    Round r;
    runRound(r);
    EXPECT_EQ(r.successes(), 0);
    expectRecovery();
}

TEST_F(FaultSwitchTest, RefusedConnectionsCompleteWithNothingThenRecover) {
    catalogserver::FaultSwitches f;
    f.refuseConnections = true;
    server->setFaults(f);
    Round r;
    runRound(r);
    EXPECT_EQ(r.successes(), 0);
    EXPECT_TRUE(log.contains("Could not connect to the server."));
    expectRecovery();
}

TEST_F(FaultSwitchTest, LatencyOnlySlowsThingsDown) {
    catalogserver::FaultSwitches f;
    // 150 ms per request only delays; every operation still succeeds.
    f.latencyMs = 150;
    server->setFaults(f);
    Round r;
    runRound(r);
    EXPECT_EQ(r.successes(), 6);
}

// Calls made with an expired token fail; the session then drops its client, and the next
// refreshAccessToken (the connectivity monitor's check) brings a new token, with which the
// next round succeeds.
TEST_F(FaultSwitchTest, ExpiredTokenFailsCallsUntilTheSessionHasANewToken) {
    server->expireAllTokens();
    Round r;
    // One preview keeps this round at three calls: content, preview and archive.
    runRound(r, 1);
    EXPECT_EQ(r.successes(), 0);
    EXPECT_TRUE(log.contains("API auth error - expired_access_token/"));
    EXPECT_TRUE(log.contains("The access token has expired; a new one is asked for"));
    // The failed round leaves the session without a client.
    EXPECT_FALSE(controller->dropBoxClientInstance());
    controller->refreshAccessToken();
    ASSERT_TRUE(waitFor([&] { return controller->isDropBoxInitialized(); }));
    EXPECT_TRUE(log.contains("good job token update "));
    Round after;
    runRound(after);
    EXPECT_EQ(after.successes(), 6);
}

}  // namespace
