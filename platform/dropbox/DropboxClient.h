#pragma once
// A client of the Dropbox HTTP API v2 for one access token. The hosts are configurable, so the
// same client talks to Dropbox and to a local Dropbox-compatible server.
//
// Ownership and threads: a client is immutable once made and may be used from any thread; calls
// in flight keep what they need alive, so dropping the client does not cut them short.
// Completions run on the queue the call names, else on the client's callback queue, by default
// the main queue.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/dropbox/FilesRoutes.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/net/URLSession.h"

namespace platform {

struct DropboxClientConfiguration {
    std::string apiHost = "https://api.dropboxapi.com";          // RPC routes
    std::string contentHost = "https://content.dropboxapi.com";  // content-download routes
    URLSession* session = nullptr;                               // null: URLSession::shared()
    DispatchQueue* callbackQueue = nullptr;                      // null: DispatchQueue::main()
    // The most bytes "files/download" takes; a larger file fails with a transport error
    // (URLErrorCode::dataLengthExceedsMaximum). Nothing: no ceiling. RPC results have a ceiling
    // of their own (FilesRoutes::kMaximumResultLength).
    std::optional<std::size_t> maximumDownloadLength;
};

class DropboxClient {
public:
    explicit DropboxClient(std::string accessToken, DropboxClientConfiguration configuration = {});

    const FilesRoutes& files() const { return files_; }

    // For logs: names the hosts, never the token.
    std::string description() const;

private:
    std::shared_ptr<const DropboxTransport> transport_;
    FilesRoutes files_;
};

}  // namespace platform
