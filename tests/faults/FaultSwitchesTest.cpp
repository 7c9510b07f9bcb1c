// Each fault switch of the catalog server switched on in the middle of using a screen (the
// whole app's first load of the mods grid, the grid's pictures, the detail screen's download),
// and off again a few steps later: nothing crashes, no screen stays stuck once the fault is
// gone (the grid's spinner stops, every card on screen shows its picture, the download button
// is ready again and the next download saves the real archive), and nothing stored is lost.
#include "tests/faults/AppFixture.h"

namespace faultstest {
namespace {

struct Fault {
    const char* name;
    std::function<void(catalogserver::CatalogServer&)> switchOn;
    bool slowOnly;  // requests still succeed, only late
};
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

const Fault kFaults[] = {
    {"latency", [](auto& s) { s.setFaults({.latencyMs = 1500}); }, true},
    {"everySecondFails", [](auto& s) { s.setFaults({.failEveryNth = 2}); }, false},
    {"serverErrors", [](auto& s) { s.setFaults({.serverErrors = true}); }, false},
    {"dropMidBody", [](auto& s) { s.setFaults({.dropMidBody = true}); }, false},
    {"refusedConnections", [](auto& s) { s.setFaults({.refuseConnections = true}); }, false},
    {"expiredTokens", [](auto& s) { s.expireAllTokens(); }, false},
};

class FaultSwitches : public AppFixture, public ::testing::WithParamInterface<Fault> {
protected:
    // The fault on at "fault-on" and off at "fault-off"; what the app logs meanwhile is kept.
    std::function<void(const std::string&)> faultAtItsSteps() {
        return faultSteps(
            [this] {
                // The session has its token first (its request runs on the loader's thread), so
                // that the fault meets the screen's own requests.
                waitForSession();
                GetParam().switchOn(bed_.server());
                underFault_.emplace(platform::LogCapture::Echo::on);
            },
            [this] {
                bed_.server().setFaults({});
                if (underFault_) linesUnderFault_ = underFault_->lines();
                underFault_.reset();
            });
    }
    // The fault reached the app: a failed download was logged while it lasted (a slow server
    // only delays).
    void expectTheFaultWasMet() {
        const bool met = std::any_of(linesUnderFault_.begin(), linesUnderFault_.end(), [](const std::string& line) {
            for (const char* failure : {"Error: Unable to download or decode JSON", "Error getting temporary link: ",
                                        "Error downloading image: ", "Error downloading RAR file: "})
                if (line.starts_with(failure)) return true;
            return false;
        });
        EXPECT_EQ(met, !GetParam().slowOnly);
    }

    std::optional<platform::LogCapture> underFault_;
    std::vector<std::string> linesUnderFault_;
};

TEST_P(FaultSwitches, FirstLoadOfTheGrid) {
    runFlow(App::whole, "faults-grid-load", faultAtItsSteps());
    if (HasFailure()) return;
    expectTheFaultWasMet();
    EXPECT_TRUE(visibleIds(tree("grid-after"), "catalog.pictureLoading.").empty());
    EXPECT_EQ(stored().size(), documentItems().size());
}

TEST_P(FaultSwitches, PicturesOfCardsScrolledIntoView) {
    fillStore();
    runFlow(App::catalog, "faults-pictures", faultAtItsSteps());
    if (HasFailure()) return;
    expectTheFaultWasMet();
    const json after = tree("pictures-after");
    const auto cards = visibleIds(after, "catalog.card.");
    EXPECT_GE(cards.size(), 4u);
    EXPECT_EQ(visibleIds(after, "catalog.pictureLoading."), std::vector<std::string>{});
    // The pictures shown were written back into the store, beside everything stored before.
    for (const auto& card : cards) {
        const std::string id = card.substr(std::string("catalog.card.").size());
        auto item = storedItem(id);
        ASSERT_TRUE(item) << id;
        EXPECT_TRUE(item->imageData) << id;
    }
    expectStoreKept();
}

TEST_P(FaultSwitches, ArchiveDownload) {
    fillStore();
    runFlow(App::detail, GetParam().slowOnly ? "faults-download-slow" : "faults-download", faultAtItsSteps());
    expectTheFaultWasMet();
    const auto item = storedItem(kFirstItem);
    ASSERT_TRUE(item);
    const std::string name = item->file.str();
    const std::string archive = readFile(bed_.catalog() / "mods" / name);
    ASSERT_FALSE(archive.empty());
    // Byte for byte (an error page saved in its place would not do).
    EXPECT_TRUE(readFile(bed_.downloadsFolder() / name) == archive);
    EXPECT_TRUE(readFile(bed_.archiveFolder() / name) == archive);
    expectStoreKept();
}

INSTANTIATE_TEST_SUITE_P(EachSwitch, FaultSwitches, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faultstest
