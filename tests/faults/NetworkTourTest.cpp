// The whole app with the network switched off and on at each step of a tour
// (app/flows/faults-network-tour.yaml): the loading screen, a catalog's first load, pictures,
// a download and the server list's copy. What the flow cannot see is checked here: the cards'
// pictures came once the network was back, the archive saved is the real one, the copied
// address is the first server's, and the store holds every downloaded category.
#include "app/data/ContentDocuments.h"
#include "platform/ui/kit/Pasteboard.h"
#include "tests/faults/AppFixture.h"

namespace faultstest {
namespace {

using NetworkTour = AppFixture;

TEST_F(NetworkTour, EachStepFinishesOnceTheNetworkIsBack) {
    runFlow(App::whole, "faults-network-tour");
    if (HasFailure()) return;

    // Offline, the cars' first load failed and their spinner kept running.
    std::vector<json> views;
    collect(tree("cars-offline"), views);
    EXPECT_TRUE(std::any_of(views.begin(), views.end(), [](const json& v) {
        return v.value("id", "") == "catalog.loading" && !v.value("hidden", true);
    }));
    // Offline, the cards scrolled into view waited for their pictures; online, they have them.
    EXPECT_FALSE(visibleIds(tree("pictures-offline"), "catalog.pictureLoading.").empty());
    EXPECT_EQ(visibleIds(tree("pictures-online"), "catalog.pictureLoading."), std::vector<std::string>{});

    const auto item = storedItem(kFirstItem);
    ASSERT_TRUE(item);
    const std::string archive = readFile(bed_.catalog() / "mods" / item->file.str());
    EXPECT_TRUE(readFile(bed_.downloadsFolder() / item->file.str()) == archive);

    auto servers = json::parse(readFile(bed_.catalog() / "servers" / "content.json"));
    const json& first = servers["characters"]["servers"][0];
    const std::string address = first[std::string(velmora::ServerEntityKeys::ip)];
    EXPECT_EQ(platform::Pasteboard::general().string(), address);

    EXPECT_EQ(stored(Category::mops).size(), documentItems(Category::mops).size());
    EXPECT_EQ(stored(Category::cars).size(), documentItems(Category::cars).size());
}

}  // namespace
}  // namespace faultstest
