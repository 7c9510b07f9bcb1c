/*
 * Runs ApiManagerSender's content and server fetches against the local catalog server set up by
 * RemoteFixture, and checks both what the closures receive and what the item store and server
 * manager hold afterward. Each test writes documents under root, then starts the server and a
 * session. The fetch helper waits for one closure and then drains the main queue, so a second
 * report would be caught. Together the cases show that items merge by id across fetches, that
 * favorites survive, that a rejected document leaves the store alone, and that without a session
 * nothing is requested.
 */
#include "app/remote/ApiManagerSender.h"

#include "app/data/ItemStoreService.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "tests/remote/RemoteFixture.h"

using namespace remotetest;
using E = velmora::EnhancementDetailScreenTypeEnum;
using velmora::ApiManagerSender;
using velmora::MainStruct;

namespace {

// Both closures are counted, so a fetch that reports twice, or both ways, is caught.
struct Outcome {
    int successes = 0;
    int failures = 0;
    std::vector<MainStruct> items;
    std::optional<platform::Error> error;
};

class ApiManagerSenderTest : public RemoteFixture {
protected:
    Outcome fetch(E category) {
        Outcome o;
        ApiManagerSender(*controller)
            .fetchContent(
                category,
                [&](std::vector<MainStruct> items) {
                    ++o.successes;
                    o.items = std::move(items);
                },
                [&](const platform::Error& e) {
                    ++o.failures;
                    o.error = e;
                });
        EXPECT_TRUE(waitFor([&] { return o.successes + o.failures > 0; }));
        // Draining briefly after the first report lets a second, unwanted call land before the
        // count is checked.
        drainMainQueue(platform::seconds(0.05));
        EXPECT_EQ(o.successes + o.failures, 1);
        return o;
    }
    static std::vector<std::string> ids(const std::vector<MainStruct>& items) {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.id);
        return out;
    }
};

TEST_F(ApiManagerSenderTest, EachCategoryIsStoredAndListedWhole) {
    for (E category : velmora::allCategories) writeCategory(root, category, 3);
    startServer();
    startSession();
    for (E category : velmora::allCategories) {
        auto o = fetch(category);
        const std::string name(velmora::categoryName(category));
        ASSERT_EQ(o.successes, 1) << name;
        // writeCategory(root, c, 3) yields the ids name-0 to name-2, each titled "Title " followed
        // by its id.
        EXPECT_EQ(ids(o.items), (std::vector<std::string>{name + "-0", name + "-1", name + "-2"}));
        EXPECT_EQ(o.items[0].title, "Title " + name + "-0");
        EXPECT_EQ(o.items[0].isFavorite, false);
        // After each fetch the store holds exactly the listed items.
        EXPECT_EQ(velmora::itemStoreService(category).fetchAllItems(), o.items);
    }
}

TEST_F(ApiManagerSenderTest, LaterDocumentsMergeAndEarlierItemsStay) {
    writeCategory(root, E::tracks, 2, 0);
    startServer();
    startSession();
    ASSERT_EQ(fetch(E::tracks).successes, 1);
    velmora::itemStoreService(E::tracks).setFavorite("tracks-1", true);

    writeCategory(root, E::tracks, 2, 1);  // tracks-1, tracks-2
    auto o = fetch(E::tracks);
    EXPECT_EQ(ids(o.items), (std::vector<std::string>{"tracks-0", "tracks-1", "tracks-2"}));
    // The favorite set in the store survives a later document that has the same id.
    EXPECT_EQ(o.items[1].isFavorite, true);

    // A document with no items removes nothing already stored.
    writeCategory(root, E::tracks, 0);
    EXPECT_EQ(ids(fetch(E::tracks).items), (std::vector<std::string>{"tracks-0", "tracks-1", "tracks-2"}));
}

TEST_F(ApiManagerSenderTest, RejectedDocumentFailsWithTheBareErrorAndKeepsTheStore) {
    writeCategory(root, E::mops, 2);
    startServer();
    startSession();
    ASSERT_EQ(fetch(E::mops).successes, 1);

    // Replaces the category document with one that the sender rejects.
    writeFile(root / "mods" / "content.json",
              categoryDocument(
                  E::mops,
                  nlohmann::json::array({{{"8lvy5owh", "x.png"}, {"yx5g", "t"}, {"4mks", "d"}, {"o9aeciejrt", "f"}}}))
                  .dump());
    auto o = fetch(E::mops);
    ASSERT_EQ(o.failures, 1);
    EXPECT_EQ(o.error->domain, "Error");
    EXPECT_EQ(o.error->code, 0);
    EXPECT_TRUE(o.error->userInfo.empty());
    // The two items from the first fetch are still stored.
    EXPECT_EQ(ids(velmora::itemStoreService(E::mops).fetchAllItems()), (std::vector<std::string>{"mods-0", "mods-1"}));
}

TEST_F(ApiManagerSenderTest, WithoutClientNeitherClosureRuns) {
    writeCategory(root, E::cars, 1);
    startServer();
    bool called = false;
    // There is no startSession here and so no client: neither closure runs and the server gets no
    // request.
    ApiManagerSender(*controller)
        .fetchContent(
            E::cars, [&](auto) { called = true; }, [&](auto&) { called = true; });
    ApiManagerSender(*controller).fetchServers([&](auto) { called = true; }, [&](auto&) { called = true; });
    drainMainQueue();
    EXPECT_FALSE(called);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(ApiManagerSenderTest, TwoLoadsOfOneCategoryAtOnceBothListEverything) {
    writeCategory(root, E::сartographic, 40);
    startServer();
    startSession();
    std::vector<std::vector<MainStruct>> lists;
    // Two loads of one category run at once. Both must list all 40 items, and the store must hold
    // 40, not 80.
    for (int i = 0; i < 2; ++i)
        ApiManagerSender(*controller)
            .fetchContent(
                E::сartographic, [&](std::vector<MainStruct> items) { lists.push_back(std::move(items)); },
                [](const platform::Error&) { ADD_FAILURE() << "load failed"; });
    ASSERT_TRUE(waitFor([&] { return lists.size() == 2; }));
    EXPECT_EQ(lists[0].size(), 40u);
    EXPECT_EQ(lists[0], lists[1]);
    EXPECT_EQ(velmora::itemStoreService(E::сartographic).fetchAllItems().size(), 40u);
}

TEST_F(ApiManagerSenderTest, ServersAreStoredAndListed) {
    writeServers(root, 4);
    startServer();
    startSession();
    std::optional<std::vector<velmora::ServerENT>> servers;
    ApiManagerSender(*controller)
        .fetchServers([&](auto list) { servers = std::move(list); }, [](const platform::Error&) { ADD_FAILURE(); });
    ASSERT_TRUE(waitFor([&] { return servers.has_value(); }));
    ASSERT_EQ(servers->size(), 4u);
    EXPECT_EQ((*servers)[3].ip, "10.0.0.3:7777");
    // Here the id is the address's digits with the '.' and ':' left out.
    EXPECT_EQ((*servers)[3].id, "100037777");
    EXPECT_EQ(velmora::ServerRealmManagerSharedImp::shared().fetchAllServers(), *servers);
}

}  // namespace
