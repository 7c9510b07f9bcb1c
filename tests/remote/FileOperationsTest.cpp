/*
 * Exercises the controller's content document, preview image and archive downloads against the
 * local catalog server that RemoteFixture sets up. Each test writes a catalog and starts the
 * server. Most also start a session, which obtains a client through the token endpoint, before
 * calling a download and waiting on the main run loop for its completion. BytesOutcome records
 * what a byte completion received and on which thread, behind a mutex, so the main thread can poll
 * it while the completion runs elsewhere. The log capture is compared line by line, because each
 * operation writes its own wording and that wording is part of what is checked.
 */
#include <atomic>

#include "app/data/ContentDocumentDecoder.h"
#include "tests/remote/RemoteFixture.h"

using namespace remotetest;
using E = velmora::EnhancementDetailScreenTypeEnum;

namespace {

// Adds to the fixture a typed document download that waits for its completion, and a recorder for
// byte completions.
class FileOperationsTest : public RemoteFixture {
protected:
    // Downloads `path` as `Document`; returns whether a document came. Fails the test when the
    // completion does not come exactly once.
    template <class Document>
    std::optional<Document> download(const std::string& path) {
        // Counts completions rather than only keeping the result, so a second call fails the test
        // instead of silently replacing the first result.
        int calls = 0;
        std::optional<Document> result;
        controller->downloadContentDocument<Document>(path, [&](std::optional<Document> d) {
            ++calls;
            // Document completions must arrive on the main thread; byte completions, checked
            // through BytesOutcome, arrive elsewhere.
            EXPECT_TRUE(platform::RunLoop::main().isMainThread());
            result = std::move(d);
        });
        // waitFor turns the main run loop, which is where this completion is delivered.
        EXPECT_TRUE(waitFor([&] { return calls > 0; }));
        // Keeps running the main queue for 50 ms after the first call, so a duplicate completion
        // queued behind it would be counted before the check below.
        drainMainQueue(platform::seconds(0.05));
        EXPECT_EQ(calls, 1);
        return result;
    }

    // Shared between the completion's thread and the test polling on the main thread: calls and
    // the thread flags are atomic, and bytes is written under the mutex.
    struct BytesOutcome {
        std::atomic<int> calls{0};
        std::optional<platform::Data> bytes;
        std::atomic<bool> onMainThread{false};
        std::atomic<bool> onLoaderQueue{false};
        // Set by the test before the download starts; while it is null, onLoaderQueue is recorded
        // as false.
        platform::DispatchQueue* loaderQueue = nullptr;
        std::mutex mutex;
        // The returned closure captures this, so the outcome must outlive the download it is
        // handed to.
        velmora::DropBoxFileManagementController::BytesCompletion handler() {
            return [this](std::optional<platform::Data> b) {
                std::lock_guard lock(mutex);
                bytes = std::move(b);
                onMainThread = platform::RunLoop::main().isMainThread();
                // Recorded inside the completion, because only there is the delivering thread
                // known.
                onLoaderQueue = loaderQueue && loaderQueue->isCurrent();
                // A count rather than a flag, so tests can check that the completion came exactly
                // once.
                ++calls;
            };
        }
        // Taken under the lock, so a completion seen as done has also left the handler.
        bool done() {
            std::lock_guard lock(mutex);
            return calls > 0;
        }
    };
};

// Without startSession there is no client. The document completion never runs, the archive fails
// before its call returns, and the image fails later off the main thread, with nothing sent to the
// server.
TEST_F(FileOperationsTest, WithoutClientDocumentsNeverCompleteArchivesAtOnceImagesLater) {
    writeCategory(root, E::mops, 2);
    startServer();

    bool documentCalled = false;
    // documentCalled is checked only after the main queue is drained, which shows the completion
    // is never queued rather than merely late.
    controller->downloadContentDocument<velmora::MopsJSON>("/mods/content.json", [&](auto) { documentCalled = true; });

    BytesOutcome archive;
    controller->downloadArchive("/mods/mods-0.zip", archive.handler());
    // Checked right after the call without waiting, so the archive's failure must have been
    // delivered synchronously.
    EXPECT_EQ(archive.calls, 1);  // before returning
    EXPECT_FALSE(archive.bytes);

    BytesOutcome image;
    controller->downloadPreviewImage("/mods/mods-0.png", image.handler());
    // The image, unlike the archive, completes asynchronously, so the test has to wait for it.
    ASSERT_TRUE(waitFor([&] { return image.done(); }));
    EXPECT_FALSE(image.bytes);
    EXPECT_FALSE(image.onMainThread);

    drainMainQueue();
    EXPECT_FALSE(documentCalled);
    EXPECT_EQ(image.calls, 1);
    // Both failures are decided without any request, even though each download still logs its
    // start line.
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Downloading RAR file from: /mods/mods-0.zip",
                                                     "Downloading image from: /mods/mods-0.png"}));
}

TEST_F(FileOperationsTest, PreviewAndArchiveComeThroughTemporaryLinksOffTheMainThread) {
    writeCategory(root, E::cars, 3);
    startServer();
    // Getting the temporary link needs a client, so the session is started before either download.
    startSession();

    BytesOutcome image, archive;
    controller->downloadPreviewImage("/cars/cars-1.png", image.handler());
    controller->downloadArchive("/cars/cars-2.zip", archive.handler());
    // Both downloads run at the same time; the start lines below still follow the order of the
    // calls.
    ASSERT_TRUE(waitFor([&] { return image.done() && archive.done(); }));
    // Compared with the exact bytes writeCategory wrote, so any change made in transfer would
    // show.
    EXPECT_EQ(image.bytes->view(), previewBytes("cars-1"));
    EXPECT_EQ(archive.bytes->view(), archiveBytes("cars-2"));
    EXPECT_FALSE(image.onMainThread);
    EXPECT_FALSE(archive.onMainThread);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Downloading image from: /cars/cars-1.png",
                                                     "Downloading RAR file from: /cars/cars-2.zip"}));
}

// Failures to get a temporary link must complete on the session's delegate queue, not on the main
// thread.
TEST_F(FileOperationsTest, FailedLinkCallsCompleteOnTheLoaderQueue) {
    writeCategory(root, E::mops, 1);
    startServer();
    startSession();
    // Prepared before the loop; only the second case installs it on the server.
    catalogserver::FaultSwitches refuse;
    refuse.refuseConnections = true;
    // In this order: each case keeps what the one before did to the server.
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string path;
        const char* cause;
    } cases[] = {
        {"missing path", [] {}, "/mods/nothing", "API route error - path/not_found/"},
        // (An expired token drops the session's client, so that a call started after the first
        // failure has none: FaultSwitchTest shows it.)
        {"no network", [&] { server->setFaults(refuse); }, "/mods/mods-0", "Could not connect to the server."},
    };
    for (const auto& c : cases) {
        // Names the case in every failure message from this iteration.
        SCOPED_TRACE(c.name);
        c.arrange();
        BytesOutcome image, archive;
        // Both outcomes compare against the session's delegate queue, which is what gives
        // onLoaderQueue its meaning.
        image.loaderQueue = archive.loaderQueue = &session->delegateQueue();
        // Clears the log so the count below sees only this case's two downloads.
        log.clear();
        controller->downloadPreviewImage(c.path + ".png", image.handler());
        controller->downloadArchive(c.path + ".zip", archive.handler());
        ASSERT_TRUE(waitFor([&] { return image.done() && archive.done(); }));
        EXPECT_TRUE(image.onLoaderQueue);
        EXPECT_TRUE(archive.onLoaderQueue);
        EXPECT_FALSE(image.bytes);
        EXPECT_FALSE(archive.bytes);
        // Two lines: one for the image and one for the archive.
        EXPECT_EQ(log.countStartingWith("Error getting temporary link: Optional("), 2u);
        for (const auto& line : log.lines()) {
            if (line.starts_with("Error getting")) {
                // Each error line must carry this case's cause, for example the not_found route
                // error for the missing path.
                EXPECT_NE(line.find(c.cause), std::string::npos) << line;
            }
        }
    }
}

// The ceiling is set before startServer, which builds the controller from settings.
TEST_F(FileOperationsTest, ArchivesPastTheSettingsCeilingFailAsAFailedFetch) {
    writeCategory(root, E::tracks, 1);
    settings.maximumArchiveBytes = 100;  // the archive holds about a kilobyte
    startServer();
    startSession();
    BytesOutcome image, archive;
    controller->downloadPreviewImage("/tracks/tracks-0.png", image.handler());
    controller->downloadArchive("/tracks/tracks-0.zip", archive.handler());
    ASSERT_TRUE(waitFor([&] { return image.done() && archive.done(); }));
    // The preview still arrives, so only the archive fails in this run.
    EXPECT_EQ(image.bytes->view(), previewBytes("tracks-0"));
    EXPECT_FALSE(archive.bytes);
    // Exceeding the ceiling is logged with code -1103 under the same prefix as any other failed
    // archive fetch.
    EXPECT_TRUE(
        log.contains("Error downloading RAR file: Optional(Error Domain=NSURLErrorDomain Code=-1103 "
                     "\"The requested resource exceeds the maximum size allowed.\""));
}

TEST_F(FileOperationsTest, MissingFileLogsTheLinkError) {
    startServer();
    startSession();
    BytesOutcome image;
    controller->downloadPreviewImage("/mods/nothing.png", image.handler());
    ASSERT_TRUE(waitFor([&] { return image.done(); }));
    EXPECT_FALSE(image.bytes);
    // Two lines: the download's start line and the link error.
    ASSERT_EQ(log.lines().size(), 2u);
    const std::string line = log.lines()[1];
    // The route error's description begins with the request id.
    EXPECT_TRUE(line.starts_with("Error getting temporary link: Optional([request-id ")) << line;
    EXPECT_NE(line.find("API route error - path/not_found/"), std::string::npos) << line;
}

// An error page is never handed on as the file (it would be saved as the user's archive): it
// fails as a failed fetch does, with the status in the log line.
TEST_F(FileOperationsTest, ErrorPageOfATemporaryLinkFailsAsAFailedFetch) {
    // No session is started: fetchViaTemporaryLink is called directly with a link built by hand.
    startServer();
    platform::TemporaryLinkResult result;
    // The server has no file at this path, so it answers with an error page.
    result.link = server->baseUrl() + "/temp/doesnotexist0000";
    BytesOutcome outcome;
    controller->fetchViaTemporaryLink(result, std::nullopt, outcome.handler(), "Error downloading image: ", 1 << 20);
    ASSERT_TRUE(waitFor([&] { return outcome.done(); }));
    EXPECT_FALSE(outcome.bytes);
    // The 404 reply becomes a -1011 error whose text names the status.
    EXPECT_EQ(log.lines().back(),
              "Error downloading image: Optional(Error Domain=NSURLErrorDomain Code=-1011 \"The server answered with "
              "HTTP status 404.\")");

    // A link that is no address never reaches the network.
    result.link = "not a link";
    BytesOutcome bad;
    controller->fetchViaTemporaryLink(result, std::nullopt, bad.handler(), "Error downloading image: ", 1 << 20);
    // Checked without waiting, so a link that is not an address fails synchronously.
    EXPECT_EQ(bad.calls, 1);
    // This failure is logged with the link-step wording, not with the prefix passed in.
    EXPECT_EQ(log.lines().back(), "Error getting temporary link: nil");
}

TEST_F(FileOperationsTest, FailedFetchLogsTheOperationsFailureText) {
    startServer();
    platform::TemporaryLinkResult result;
    // Nothing listens on port 1 of the loopback address, so the connection is refused and the
    // fetch fails with -1004.
    result.link = "http://127.0.0.1:1/temp/x";
    BytesOutcome outcome;
    controller->fetchViaTemporaryLink(result, std::nullopt, outcome.handler(), "Error downloading RAR file: ", 1 << 20);
    ASSERT_TRUE(waitFor([&] { return outcome.done(); }));
    EXPECT_FALSE(outcome.bytes);
    EXPECT_EQ(log.lines().back(),
              "Error downloading RAR file: Optional(Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect to "
              "the server.\")");
}

// Each document type logs in its own way: mods logs its byte size, cars logs the decoded value,
// and the other three log nothing.
TEST_F(FileOperationsTest, DocumentsDecodeAndLogTheirOwnLines) {
    writeCategory(root, E::mops, 2);
    writeCategory(root, E::cars, 1);
    writeCategory(root, E::tracks, 2);
    writeCategory(root, E::сartographic, 2);
    writeServers(root, 3);
    startServer();
    startSession();

    auto mods = download<velmora::MopsJSON>("/mods/content.json");
    ASSERT_TRUE(mods);
    EXPECT_EQ(mods->mods.mods.size(), 2u);
    // The logged size equals the file's size on disk, so the document arrives unchanged.
    const auto modsSize = std::filesystem::file_size(root / "mods" / "content.json");
    EXPECT_EQ(log.lines(), std::vector<std::string>{" Downloaded data json: " + std::to_string(modsSize) + " bytes"});

    log.clear();
    auto cars = download<velmora::CarsJSON>("/cars/content.json");
    ASSERT_TRUE(cars);
    // The only cars item has index 0, and 0 % 2 == 0, so its Last added flag is true and appears
    // as isLastAdded: true.
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{
                  "Downloaded JSON: CarsJSON(mods: Cars(cars: [NewCar(id: \"cars-0\", image: \"cars-0.png\", "
                  "title: \"Title cars-0\", description: \"About cars-0\", file: \"cars-0.zip\", isLastAdded: true, "
                  "isFavorite: nil, imageData: nil)]))"});

    log.clear();
    EXPECT_TRUE(download<velmora::TracksJSON>("/tracks/content.json"));
    EXPECT_TRUE(download<velmora::GeographicalInformationDiagramMainJson>("/maps/content.json"));
    auto servers = download<velmora::ServerJSON>("/servers/content.json");
    ASSERT_TRUE(servers);
    EXPECT_EQ(servers->characters.servers.at(2).id, "100027777");
    // Tracks, maps and servers produce no log line when they succeed.
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileOperationsTest, UndecodableDocumentsLogOnceAndCompleteWithNothing) {
    // Items without "Last added" reject every document.
    for (const char* folder : {"mods", "cars", "tracks", "maps"})
        writeFile(root / folder / "content.json",
                  categoryDocument(*velmora::categoryNamed(folder), nlohmann::json::array({{{"x", 1}}})).dump());
    // A server entry holding only two of the three keys that writeServers writes.
    writeFile(root / "servers" / "content.json", R"({"characters": {"servers": [{"iolh": "a", "ij39bf": "b"}]}})");
    startServer();
    startSession();

    // The text uses a typographic apostrophe (U+2019), so a plain ' would not match.
    const std::string missing = "JSON Serialization error: The data couldn\u2019t be read because it is missing.";
    // The expected mods error is obtained by decoding the same document locally, so the check
    // follows whatever text the decoder reports.
    const std::string modsText = std::string(
        velmora::decodeMopsJSON(
            platform::Data::fromString(categoryDocument(E::mops, nlohmann::json::array({{{"x", 1}}})).dump()).view())
            .error()
            .description());
    EXPECT_FALSE(download<velmora::MopsJSON>("/mods/content.json"));
    // Mods logs its size line before the decode error, which gives two lines.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.lines()[0].starts_with(" Downloaded data json: "));
    EXPECT_EQ(log.lines()[1], "JSON Serialization error: " + modsText);

    log.clear();
    EXPECT_FALSE(download<velmora::CarsJSON>("/cars/content.json"));
    EXPECT_FALSE(download<velmora::TracksJSON>("/tracks/content.json"));
    EXPECT_FALSE(download<velmora::GeographicalInformationDiagramMainJson>("/maps/content.json"));
    EXPECT_FALSE(download<velmora::ServerJSON>("/servers/content.json"));
    // Each of the other four documents logs the same missing-data text once and nothing else.
    EXPECT_EQ(log.lines(), std::vector<std::string>(4, missing));
}

TEST_F(FileOperationsTest, DownloadFailuresLogPerDocument) {
    startServer();
    // No catalog is written, so every document path is missing on the server.
    startSession();
    struct Case {
        std::function<bool()> run;
        std::vector<std::string> prefixes;
    };
    // Route errors are described starting with the request id.
    const std::string notFound = "Optional([request-id ";
    std::vector<Case> cases = {
        {[&] { return download<velmora::MopsJSON>("/mods/content.json").has_value(); },
         {"Error downloading file: " + notFound}},
        {[&] { return download<velmora::CarsJSON>("/cars/content.json").has_value(); },
         {"Error downloading file: " + notFound, "Detailed error: [request-id "}},
        {[&] { return download<velmora::TracksJSON>("/tracks/content.json").has_value(); },
         {" Error downloading file: " + notFound}},
        {[&] { return download<velmora::GeographicalInformationDiagramMainJson>("/maps/content.json").has_value(); },
         {"Error downloading file: " + notFound}},
        {[&] { return download<velmora::ServerJSON>("/servers/content.json").has_value(); },
         {"Error downloading file: " + notFound}},
    };
    for (auto& c : cases) {
        log.clear();
        EXPECT_FALSE(c.run());
        const auto lines = log.lines();
        // Cars logs an extra detailed line and the tracks line starts with a space, so the
        // expected prefixes are kept per case.
        ASSERT_EQ(lines.size(), c.prefixes.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with(c.prefixes[i])) << lines[i];
            // Every line, including the detailed one, carries the not_found route error.
            EXPECT_NE(lines[i].find("API route error - path/not_found/"), std::string::npos) << lines[i];
        }
    }
}

}  // namespace
