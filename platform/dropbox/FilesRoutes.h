#pragma once
// The files namespace of the Dropbox API: "download" and "get_temporary_link".
// Each call starts at once and completes exactly once, with a result or a CallError, on the
// named queue or else the client's callback queue.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dropbox/CallError.h"
#include "platform/dropbox/FileMetadata.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/DispatchQueue.h"

namespace platform {

class URLSession;

// What a client's calls share: token, hosts, loader, callback queue. Internal to the client.
struct DropboxTransport {
    std::string accessToken;
    std::string apiHost;
    std::string contentHost;
    URLSession* session = nullptr;
    DispatchQueue* callbackQueue = nullptr;
    std::optional<std::size_t> maximumDownloadLength;
};

struct DownloadResult {
    FileMetadata metadata;
    Data data;
};

struct TemporaryLinkResult {
    FileMetadata metadata;
    std::string link;
};

class FilesRoutes {
public:
    using DownloadCompletion = std::function<void(std::optional<DownloadResult>, std::optional<CallError>)>;
    using TemporaryLinkCompletion = std::function<void(std::optional<TemporaryLinkResult>, std::optional<CallError>)>;

    // The most bytes an RPC route's reply may hold (a result or an error): they are small JSON.
    static constexpr std::size_t kMaximumResultLength = std::size_t{1} << 20;

    explicit FilesRoutes(std::shared_ptr<const DropboxTransport> transport) : transport_(std::move(transport)) {}

    // The file's bytes in memory and its metadata (from the Dropbox-API-Result header).
    void download(const std::string& path, DownloadCompletion completion, DispatchQueue* queue = nullptr) const;
    // A link that serves the file with a plain GET for a few hours.
    void getTemporaryLink(const std::string& path, TemporaryLinkCompletion completion,
                          DispatchQueue* queue = nullptr) const;

private:
    std::shared_ptr<const DropboxTransport> transport_;
};

}  // namespace platform
