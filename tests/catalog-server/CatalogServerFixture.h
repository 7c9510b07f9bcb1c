#pragma once
// A catalog server over a small temporary catalog, for the server's tests: plain HTTP helpers
// and a raw socket for requests no HTTP client would send.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/catalog-server/CatalogServer.h"

namespace catalogtest {

namespace fs = std::filesystem;

inline constexpr const char* appKey = "testkey00000001";
inline constexpr const char* appSecret = "testsecret00001";
inline constexpr const char* code = "CodeCodeCodeCodeCodeCodeCodeCodeCodeCodeCod";
inline constexpr const char* refreshToken = "RefreshRefreshRefreshRefreshRefreshRefreshRefreshRefreshRefresh1";
inline const std::string unicodeName = "\xC3\x9Cn\xC3\xAF \xF0\x9F\x98\x80.png";  // "Ünï 😀.png"

// One TCP connection to 127.0.0.1:port with a receive timeout.
class RawConnection {
public:
    RawConnection(int port, std::chrono::milliseconds receiveTimeout = std::chrono::seconds(10));
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return socket_ >= 0; }
    // False once the server has closed or reset the connection.
    bool send(const std::string& bytes);
    // Everything until the server closes the connection (or the timeout passes).
    std::string receiveAll();
    // What has arrived within `wait`, possibly nothing.
    std::string receiveSome(std::chrono::milliseconds wait);

private:
    int socket_ = -1;
};

class CatalogServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<catalogserver::CatalogServer> makeServer(const catalogserver::ServerSettings& settings,
                                                             const catalogserver::ConnectionLimits& limits = {});

    httplib::Client client() const;
    httplib::Result tokenRequest(const std::string& body, const std::string& key = appKey,
                                 const std::string& secret = appSecret);
    std::string accessToken();
    httplib::Result download(const std::string& argument, const std::string& token);
    httplib::Result temporaryLink(const std::string& body, const std::string& token);
    std::string log();

    testsupport::TemporaryFolder folder_{"catalog-server"};
    const fs::path base_ = folder_.path();
    fs::path root_;
    catalogserver::ServerSettings settings_;
    std::unique_ptr<catalogserver::CatalogServer> server_;
    std::mutex logMutex_;
    std::string log_;
};

}  // namespace catalogtest
