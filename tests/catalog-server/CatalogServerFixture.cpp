/*
 * Backs the catalog server tests by building a small catalog in a temporary folder and starting a
 * server on it with fixed credentials. The catalog includes a symlink that points outside the
 * root. The fixture helpers then send token, download and temporary-link requests through httplib.
 * RawConnection speaks plain TCP for requests an HTTP client would not form. makeServer routes
 * every server's request log into one string under logMutex_, and log() reads that string under
 * the same lock. SetUp must run before any helper, because client() reads server_'s port.
 */
#include "tests/catalog-server/CatalogServerFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace catalogtest {

namespace {

// Creates missing parent folders first, so nested catalog paths need no separate setup. Binary
// mode keeps the bytes unchanged.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Any failure leaves socket_ at -1, which connected() reports; the constructor never throws.
RawConnection::RawConnection(int port, std::chrono::milliseconds receiveTimeout) {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0) return;
    // Splits the milliseconds into seconds and microseconds: 1500 ms gives 1 s and 500000 µs.
    timeval timeout{static_cast<time_t>(receiveTimeout.count() / 1000),
                    static_cast<suseconds_t>(receiveTimeout.count() % 1000 * 1000)};
    // With SO_RCVTIMEO, a blocking recv gives up after the timeout, which bounds receiveAll when
    // the server never closes.
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return;
    }
    socket_ = socket;
}

RawConnection::~RawConnection() {
    if (socket_ >= 0) ::close(socket_);
}

// Loops because send may take fewer bytes than asked. MSG_NOSIGNAL makes a write to a closed peer
// return an error instead of raising SIGPIPE. Any zero or negative count gives false, including
// when socket_ is -1.
bool RawConnection::send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        auto count = ::send(socket_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

// Stops when recv returns 0 (peer closed) or -1 (timeout or error), keeping what arrived; it does
// not tell the two apart.
std::string RawConnection::receiveAll() {
    std::string reply;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(socket_, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<size_t>(got));
    return reply;
}

// Waits at most `wait`, then makes one non-blocking read of up to 4096 bytes. A timeout, a poll
// error, a closed peer or a failed read all give an empty string.
std::string RawConnection::receiveSome(std::chrono::milliseconds wait) {
    pollfd entry{socket_, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(wait.count())) <= 0) return {};
    char buffer[4096];
    auto got = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
}

// root/mods holds two files. secret.txt lies beside root, outside it, and escape.txt links to it
// from inside, for the lookup tests.
void CatalogServerTest::SetUp() {
    root_ = base_ / "root";
    writeFile(root_ / "mods" / "Content.json", "hello");
    writeFile(root_ / "mods" / unicodeName, "picture bytes");
    writeFile(base_ / "secret.txt", "outside the root");
    fs::create_symlink(base_ / "secret.txt", root_ / "mods" / "escape.txt");

    // Exactly one authorization code and one refresh token are seeded; the 600-second link
    // lifetime is what the temporary-link test counts down.
    settings_.appKey = appKey;
    settings_.appSecret = appSecret;
    settings_.authorizationCodes = {code};
    settings_.refreshTokens = {refreshToken};
    settings_.linkLifetimeSeconds = 600;
    server_ = makeServer(settings_);
    ASSERT_TRUE(server_);
}

void CatalogServerTest::TearDown() { server_.reset(); }

std::unique_ptr<catalogserver::CatalogServer> CatalogServerTest::makeServer(
    const catalogserver::ServerSettings& settings, const catalogserver::ConnectionLimits& limits) {
    auto server = std::make_unique<catalogserver::CatalogServer>(root_, settings);
    // Appends each line plus a newline under logMutex_.
    server->setRequestLog([this](const std::string& line) {
        std::lock_guard lock(logMutex_);
        log_ += line + "\n";
    });
    server->setConnectionLimits(limits);
    // A failed start and a missing port both yield null, so callers check one condition.
    if (!server->start() || server->port() <= 0) return nullptr;
    return server;
}

httplib::Client CatalogServerTest::client() const {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_read_timeout(10);
    return client;
}

httplib::Result CatalogServerTest::tokenRequest(const std::string& body, const std::string& key,
                                                const std::string& secret) {
    httplib::Headers headers = {{"Authorization", "Basic " + platform::base64Encode(key + ":" + secret)}};
    return client().Post("/oauth2/token", headers, body, "application/x-www-form-urlencoded");
}

// A failed request records a test failure and yields an empty token.
std::string CatalogServerTest::accessToken() {
    auto res = tokenRequest(std::string("refresh_token=") + refreshToken + "&grant_type=refresh_token");
    EXPECT_TRUE(res && res->status == 200);
    return res ? nlohmann::json::parse(res->body).value("access_token", "") : "";
}

httplib::Result CatalogServerTest::download(const std::string& argument, const std::string& token) {
    // The JSON argument travels in the Dropbox-API-Arg header; the request has no body.
    httplib::Headers headers = {{"Authorization", "Bearer " + token}, {"Dropbox-API-Arg", argument}};
    return client().Post("/2/files/download", headers);
}

httplib::Result CatalogServerTest::temporaryLink(const std::string& body, const std::string& token) {
    return client().Post("/2/files/get_temporary_link", {{"Authorization", "Bearer " + token}}, body,
                         "application/json");
}

// Returns a copy taken under the lock.
std::string CatalogServerTest::log() {
    std::lock_guard lock(logMutex_);
    return log_;
}

}  // namespace catalogtest
