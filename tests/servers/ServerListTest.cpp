// The server list against a local catalog server on 127.0.0.1: the copy flow on the phone and
// the tablet (pasteboard, icons, the empty address, reuse), stored servers shown without a
// download, a failed download, no Dropbox client, and the card's own copy.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <mutex>

#include "app/data/ContentDatabase.h"
#include "app/data/ServerRealmManagerSharedImp.h"
#include "app/remote/ApiManagerSender.h"
#include "app/servers/ServerCollectionScreenView.h"
#include "app/servers/ServerCustomCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/host/FlowRunner.h"
#include "platform/host/HeadlessHost.h"
#include "platform/net/URLSession.h"
#include "platform/ui/kit/Pasteboard.h"
#include "tests/servers/ServerCatalog.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"
#include "tools/gallery/ShellScreens.h"

using namespace platform;
using nlohmann::json;

namespace {

using serverstest::addressOf;
using serverstest::kServerCount;
using serverstest::writeServersDocument;

// These credentials are given both to the local catalog server in SetUp and to the controller in
// makeController. The controller's token exchange therefore succeeds unless makeController is
// passed a different secret.
constexpr const char* kAppKey = "serverskey00001";
constexpr const char* kAppSecret = "serverssecret01";
constexpr const char* kCode = "ServersAuthorizationCode0123456789abcdefghi";
constexpr const char* kRefreshToken = "ServersRefreshToken0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHI";
// One ServerCustomCell read from a dumped view tree. The frame is the JSON array as written;
// below, its index 2 is read as the width and index 3 as the height.
struct Card {
    std::string title;
    std::string buttonImage;
    json frame;
};

// Collects cells in document order, depth first. Once a node is a ServerCustomCell, its subtree is
// walked for the title and button, and the early return means no cell is looked for inside another
// cell.
void collectCards(const json& node, std::vector<Card>& cards) {
    if (node.value("type", "") == "ServerCustomCell") {
        Card card{"", "", node["frame"]};
        // A std::function lets the lambda call itself. The title is the first Label met in
        // pre-order. The button image comes from any node whose id starts with servers.copyButton,
        // so the last such node wins.
        std::function<void(const json&)> walk = [&](const json& n) {
            if (n.value("type", "") == "Label" && card.title.empty()) card.title = n.value("text", "");
            if (n.value("id", "").starts_with("servers.copyButton")) card.buttonImage = n.value("image", "");
            if (n.contains("children"))
                for (const auto& child : n["children"]) walk(child);
        };
        walk(node);
        cards.push_back(card);
        return;
    }
    if (node.contains("children"))
        for (const auto& child : node["children"]) collectCards(child, cards);
}

// A pre-order search that returns the first node with the id, or nullptr. The pointer points into
// the given tree, so that tree must outlive it; the test keeps it in a local for this reason.
const json* findId(const json& node, const std::string& id) {
    if (node.value("id", "") == id) return &node;
    if (node.contains("children"))
        for (const auto& child : node["children"])
            if (const json* found = findId(child, id)) return found;
    return nullptr;
}

// Parameterised by device name ("phone" or "tablet"). Each test gets its own temporary folder,
// database file, catalog server and request log.
class ServerList : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Points the content database at a file in the temporary folder, so stored servers never
        // reach the default file; TearDown restores the default.
        velmora::ContentDatabase::useFile(dir.path() / "default.db");
        std::filesystem::create_directories(root);
        catalogserver::ServerSettings serverSettings;
        serverSettings.appKey = kAppKey;
        serverSettings.appSecret = kAppSecret;
        serverSettings.authorizationCodes = {kCode};
        serverSettings.refreshTokens = {kRefreshToken};
        server = std::make_unique<catalogserver::CatalogServer>(root, serverSettings);
        // Request lines are appended under requestsMutex, which documentDownloads also takes
        // before counting.
        server->setRequestLog([this](const std::string& line) {
            std::lock_guard lock(requestsMutex);
            requests.push_back(line);
        });
        // Port 0 lets the server take any free port; baseUrl then carries the actual one into
        // makeController.
        ASSERT_TRUE(server->start("127.0.0.1", 0));
        // A known string on the pasteboard, so a copy that never happened is visible.
        Pasteboard::general().setString("before");
    }
    // The application is terminated before the controller and session are released, and the
    // session is released after the controller, which was built with a reference to it. The server
    // stops only then.
    void TearDown() override {
        Application::shared().terminate();
        controller.reset();
        session.reset();
        server->stop();
        velmora::ContentDatabase::useFile(velmora::ContentDatabase::defaultFileURL());
    }

    // Each call replaces both the session and the controller and returns the controller. The
    // token, API and content endpoints all point at the local server.
    velmora::DropBoxFileManagementController& makeController(const std::string& appSecret = kAppSecret) {
        velmora::RemoteContentSettings settings;
        settings.appKey = kAppKey;
        settings.appSecret = appSecret;
        settings.authorizationCode = kCode;
        settings.fallbackRefreshToken = kRefreshToken;
        settings.tokenEndpoint = server->baseUrl() + "/oauth2/token";
        settings.apiHost = server->baseUrl();
        settings.contentHost = server->baseUrl();
        session = std::make_unique<URLSession>();
        controller = std::make_unique<velmora::DropBoxFileManagementController>(settings, defaults, *session);
        return *controller;
    }
    Device device() const { return std::string(GetParam()) == "tablet" ? Device::tablet() : Device::phone(); }
    bool pad() const { return device().isPad(); }
    // Throws instead of returning null, so a test without the server list on screen fails with a
    // message and not a crash.
    velmora::ServerCollectionScreenView& screen() {
        Window* window = Application::shared().keyWindow();
        auto* found =
            window ? dynamic_cast<velmora::ServerCollectionScreenView*>(window->rootViewController()) : nullptr;
        if (!found) throw std::runtime_error("no server list on screen");
        return *found;
    }
    // Counts the logged requests whose line mentions the download path, which is how tests tell
    // whether the servers' document was fetched.
    std::size_t documentDownloads() {
        std::lock_guard lock(requestsMutex);
        return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const std::string& line) {
            return line.find("/2/files/download") != std::string::npos;
        }));
    }
    std::vector<Card> cardsIn(const std::string& tree) {
        std::ifstream in(out / (tree + ".json"));
        // Parsing with exceptions off turns a missing or malformed dump into a discarded value, so
        // the result is an empty card list.
        json root = json::parse(in, nullptr, false);
        std::vector<Card> cards;
        if (!root.is_discarded()) collectCards(root, cards);
        return cards;
    }
    // The title of each card with the success icon, and whether every other card shows the copy icon.
    std::vector<std::string> successCards(const std::string& tree) {
        std::vector<std::string> success;
        // The tablet uses the "-ipad" variants of both icon names. A card showing any other image
        // fails the EXPECT and is left out of the result.
        const std::string copy = pad() ? "btn-copy-ipad" : "btn-copy";
        const std::string done = pad() ? "btn-success-ipad" : "btn-success";
        for (const Card& card : cardsIn(tree)) {
            if (card.buttonImage == done)
                success.push_back(card.title);
            else
                EXPECT_EQ(card.buttonImage, copy) << tree << ": " << card.title;
        }
        return success;
    }

    // Members are initialised in declaration order, so dir exists before root, out and defaults
    // are built from its path. log captures for the whole test.
    testsupport::TemporaryFolder dir{"servers"};
    const std::filesystem::path root = dir.path() / "catalog";
    const std::filesystem::path out = dir.path() / "out";
    UserDefaults defaults{dir.path() / "defaults.json"};
    std::unique_ptr<catalogserver::CatalogServer> server;
    std::unique_ptr<URLSession> session;
    std::unique_ptr<velmora::DropBoxFileManagementController> controller;
    std::mutex requestsMutex;
    std::vector<std::string> requests;
    LogCapture log;
};

TEST_P(ServerList, CopiesAddressesThroughTheFlow) {
    writeServersDocument(root);
    velmora::DropBoxFileManagementController& session = makeController();
    HeadlessHost host;
    FlowOptions options;
    options.outputDirectory = out;
    options.device = GetParam();
    // The app's flows drive the program "velmora"; here the same screen runs in this process.
    AppDefinition app = gallery::serversApp(&session);
    app.name = "velmora";
    // The flow writes each screenshot and view-tree dump (for example copied-0.json) into out,
    // where cardsIn reads them.
    FlowResult result = FlowRunner(host, app, options)
                            .run(FlowScript::load(std::string(VELMORA_SOURCE_DIR) + "/app/flows/servers-copy.yaml"));
    ASSERT_TRUE(result.passed) << result.message;

    // The store was empty: one download brought the list, in the document's order.
    EXPECT_EQ(documentDownloads(), 1u);
    ASSERT_EQ(screen().servers().size(), std::size_t{kServerCount});
    EXPECT_EQ(screen().servers()[5].title, "Server 5");
    EXPECT_FALSE(screen().activityIndicator()->isAnimating());

    // What was copied, in order; the empty address copied nothing.
    EXPECT_EQ(Pasteboard::general().string(), addressOf(1));
    std::vector<std::string> copies;
    for (const std::string& line : log.lines())
        if (line.starts_with("Server IP ")) copies.push_back(line);
    EXPECT_EQ(copies, (std::vector<std::string>{"Server IP 10.0.0.0:7777 copied to clipboard",
                                                "Server IP 10.0.0.1:7777 copied to clipboard",
                                                "Server IP 10.0.0.1:7777 copied to clipboard"}));

    // The title's two spaces come from the cell's " from " formatting, which ServerCard checks
    // directly.
    EXPECT_EQ(successCards("copied-0"), std::vector<std::string>{"Server 0  from EU"});
    EXPECT_TRUE(successCards("copied-empty").empty());
    EXPECT_EQ(successCards("copied-1"), std::vector<std::string>{"Server 1  from EU"});
    EXPECT_TRUE(successCards("scrolled-away").empty());
    std::vector<Card> back = cardsIn("scrolled-back");
    EXPECT_TRUE(std::any_of(back.begin(), back.end(), [](const Card& c) { return c.title == "Server 1  from EU"; }));
    // Scrolling away and back hands the cell out again, and prepareForReuse resets its icon. The
    // screen still remembers item 1 as the last copy.
    EXPECT_TRUE(successCards("scrolled-back").empty()) << "a card handed out again shows the copy icon";
    EXPECT_EQ(screen().lastCopiedIndexPath(), IndexPath::forItem(1));

    // Card sizes: the list's width less 96 / 32, 220 / 110 high.
    std::ifstream in(out / "copied-0.json");
    json tree = json::parse(in, nullptr, false);
    const json* list = findId(tree, "servers.list");
    ASSERT_NE(list, nullptr);
    std::vector<Card> cards = cardsIn("copied-0");
    ASSERT_FALSE(cards.empty());
    // For example, a list 390 wide gives phone cards 390 − 32 = 358 wide and 110 high; on the
    // tablet the width is reduced by 96 and the height is 220.
    EXPECT_EQ(cards.front().frame[2].get<double>(), (*list)["frame"][2].get<double>() - (pad() ? 96 : 32));
    EXPECT_EQ(cards.front().frame[3].get<double>(), pad() ? 220 : 110);
}

TEST_P(ServerList, ShowsStoredServersWithoutADownload) {
    writeServersDocument(root);
    // Two servers saved to the database before launch. The catalog also holds the document, so a
    // zero download count shows the store alone was used.
    const std::vector<velmora::ServerENT> stored = {{"1921681180", "Stored A", "US", "192.168.1.1:80"},
                                                    {"1010", "Stored B", "EU", "10.1.0:"}};
    velmora::ServerRealmManagerSharedImp::shared().saveServers(stored);
    HeadlessHost host;
    host.launch(gallery::serversApp(&makeController()), device());
    host.runFor(2);
    EXPECT_EQ(screen().servers(), stored);
    EXPECT_FALSE(screen().activityIndicator()->isAnimating());
    // Shown again: still the store's list, still no download.
    screen().viewWillAppear(false);
    host.runFor(1);
    EXPECT_EQ(screen().servers(), stored);
    EXPECT_EQ(documentDownloads(), 0u);
}

// The catalog holds no servers' document, so the single download fails. Exactly one error line
// shows that no retry or second request was made.
TEST_P(ServerList, LogsAFailedDownloadAndStopsTheSpinner) {
    // No servers' document in the catalog: the download fails.
    HeadlessHost host;
    host.launch(gallery::serversApp(&makeController()), device());
    host.runFor(2);
    EXPECT_TRUE(log.contains("Error: " + velmora::ApiManagerSender::failureError().localizedDescription()));
    EXPECT_EQ(log.countStartingWith("Error: "), 1u) << "one request at a time";
    EXPECT_TRUE(screen().servers().empty());
    EXPECT_FALSE(screen().activityIndicator()->isAnimating());
}

// With the secret refused there is no access token, so no client is created and no request is
// sent. The spinner is left running and no error is logged.
TEST_P(ServerList, KeepsTheSpinnerRunningWithoutADropboxClient) {
    writeServersDocument(root);
    HeadlessHost host;
    // Credentials the server refuses: no access token, so no client and no request.
    host.launch(gallery::serversApp(&makeController("wrongsecret0000")), device());
    host.runFor(2);
    EXPECT_FALSE(controller->isDropBoxInitialized());
    EXPECT_TRUE(screen().servers().empty());
    EXPECT_TRUE(screen().activityIndicator()->isAnimating());
    EXPECT_EQ(documentDownloads(), 0u);
    EXPECT_EQ(log.countStartingWith("Error: "), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, ServerList, ::testing::Values("phone", "tablet"));

// Runs without a host or server; the cell is sized like a phone card.
TEST(ServerCard, TitleLineAndEmptyAddress) {
    Device::setCurrent(Device::phone());
    auto cell = View::make<velmora::ServerCustomCell>(Rect{0, 0, 358, 110});
    cell->configure("Nordschleife", "EU", "");
    EXPECT_EQ(cell->titleOfServers().text(), "Nordschleife  from EU");

    Pasteboard::general().setString("kept");
    // Comparing the change count catches a write even if it stored the same string again.
    const long changes = Pasteboard::general().changeCount();
    LogCapture log;
    std::optional<Error> error = cell->copyAddressToClipboard();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, "");
    // The empty address is reported as error code 1 with an empty domain. It is returned instead
    // of logged, so log.lines() stays empty.
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->localizedDescription(), "IP address is empty");
    EXPECT_EQ(Pasteboard::general().string(), "kept");
    EXPECT_EQ(Pasteboard::general().changeCount(), changes);
    EXPECT_TRUE(log.lines().empty());

    cell->configure("Nordschleife", "EU", "185.12.44.7:27015");
    EXPECT_FALSE(cell->copyAddressToClipboard().has_value());
    EXPECT_EQ(Pasteboard::general().string(), "185.12.44.7:27015");
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Server IP 185.12.44.7:27015 copied to clipboard"});

    // Handed out again: the copy icon.
    cell->showCopyIcon(velmora::ServerCustomCell::CopyIcon::success);
    cell->prepareForReuse();
    ASSERT_TRUE(cell->copyButton().image(ControlState::normal));
    EXPECT_EQ(cell->copyButton().image(ControlState::normal)->name(), "btn-copy");
}

}  // namespace
