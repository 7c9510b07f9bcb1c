/*
 * Builds one shared transport from the token and configuration, falling back to the shared session
 * and main queue when those are null; the client and its FilesRoutes hold that transport through
 * one shared pointer.
 */
#include "platform/dropbox/DropboxClient.h"

namespace platform {

namespace {

std::string withoutTrailingSlash(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host;
}

std::shared_ptr<const DropboxTransport> makeTransport(std::string accessToken, DropboxClientConfiguration c) {
    auto t = std::make_shared<DropboxTransport>();
    t->accessToken = std::move(accessToken);
    t->apiHost = withoutTrailingSlash(std::move(c.apiHost));
    t->contentHost = withoutTrailingSlash(std::move(c.contentHost));
    t->session = c.session ? c.session : &URLSession::shared();
    t->callbackQueue = c.callbackQueue ? c.callbackQueue : &DispatchQueue::main();
    t->maximumDownloadLength = c.maximumDownloadLength;
    return t;
}

}  // namespace

DropboxClient::DropboxClient(std::string accessToken, DropboxClientConfiguration configuration)
    : transport_(makeTransport(std::move(accessToken), std::move(configuration))), files_(transport_) {}

std::string DropboxClient::description() const {
    return "DropboxClient(apiHost: " + transport_->apiHost + ", contentHost: " + transport_->contentHost + ")";
}

}  // namespace platform
