// Damaged files from the catalog: a content document that does not decode, a preview picture
// that is not an image, an empty archive. Each ends in its screen's failure state with its log
// lines, and nothing else breaks.
#include "tests/faults/AppFixture.h"

namespace faultstest {
namespace {

class DamagedFiles : public AppFixture {
protected:
    fs::path modsFile(const std::string& name) const { return bed_.catalog() / "mods" / name; }
};

TEST_F(DamagedFiles, ContentDocumentThatDoesNotDecode) {
    const std::string whole = readFile(documentPath());
    std::ofstream(documentPath(), std::ios::trunc) << whole.substr(0, whole.size() / 2);
    // The session has its token before the screen asks for the document. The launch's loads are
    // made at once, on the main thread: without a client yet (the token's requests outpaced by
    // other load) no request is made, the screen tries again only after its 20 s time-out, and
    // the document is repaired before it was ever fetched.
    velmora::DropBoxFileManagementController::shared().refreshAccessToken();
    waitForSession();
    platform::LogCapture log(platform::LogCapture::Echo::on);
    bool emptyWhileDamaged = false;
    runFlow(App::catalog, "faults-damaged-document", faultSteps({}, [&] {
                emptyWhileDamaged = stored().empty();
                std::ofstream(documentPath(), std::ios::trunc) << whole;
            }));
    if (HasFailure()) return;
    EXPECT_TRUE(emptyWhileDamaged);
    EXPECT_FALSE(view(tree("fault-off"), "catalog.loading").value("hidden", true));
    EXPECT_TRUE(log.contains(" Downloaded data json: "));
    EXPECT_GE(log.countStartingWith("JSON Serialization error: "), 1u);
    EXPECT_GE(log.countStartingWith("Error: Unable to download or decode JSON"), 1u);
    EXPECT_EQ(stored().size(), documentItems().size());
}

TEST_F(DamagedFiles, PictureThatIsNotAnImage) {
    fillStore();
    std::ofstream(modsFile(std::string(kFirstItem) + ".png"), std::ios::trunc) << "<html>not a picture</html>";
    runFlow(App::catalog, "faults-not-a-picture");
    if (HasFailure()) return;
    EXPECT_FALSE(view(tree("detail"), "detail.pictureLoading").value("hidden", true));
    // Nothing that is not a picture reaches the store; the pictures beside it do.
    EXPECT_FALSE(storedItem(kFirstItem)->imageData);
    EXPECT_TRUE(storedItem(kSecondItem)->imageData);
    const std::string archive = storedItem(kFirstItem)->file.str();
    EXPECT_TRUE(readFile(bed_.downloadsFolder() / archive) == readFile(modsFile(archive)));
    expectStoreKept();
}

TEST_F(DamagedFiles, EmptyArchive) {
    fillStore();
    const std::string archive = storedItem(kFirstItem)->file.str();
    std::ofstream(modsFile(archive), std::ios::trunc).flush();
    platform::LogCapture log(platform::LogCapture::Echo::on);
    runFlow(App::detail, "detail-download-fails");
    if (HasFailure()) return;
    EXPECT_TRUE(log.contains("Failed to download file. Try later."));
    EXPECT_FALSE(log.contains("success download"));
    EXPECT_FALSE(fs::exists(bed_.archiveFolder() / archive));
    EXPECT_TRUE(fs::is_empty(bed_.downloadsFolder()));
    expectStoreKept();
}

}  // namespace
}  // namespace faultstest
