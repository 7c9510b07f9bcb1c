#pragma once
// The publisher's side of the service, used by `velmora-push-service send` and `events`: one
// request with the publisher secret, the reply's status and body. Any thread.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pushservice {

struct ServiceAddress {
    std::string host;
    int port = 0;
};

// "http://HOST:PORT" (the only form the service speaks); nothing for anything else.
std::optional<ServiceAddress> parseServiceUrl(const std::string& url);

struct PublisherReply {
    int status = 0;    // 0 when the service could not be reached
    std::string body;  // the reply's body, or why the service could not be reached
};

class PublisherClient {
public:
    PublisherClient(ServiceAddress address, std::string secret)
        : address_(std::move(address)), secret_(std::move(secret)) {}

    // POST /v1/pushes; `device` empty sends to every device of `app`.
    PublisherReply send(const std::string& app, const std::string& device, const nlohmann::json& payload) const;
    // GET /v1/attribution/events?appToken=...
    PublisherReply events(const std::string& appToken) const;

private:
    ServiceAddress address_;
    std::string secret_;
};

}  // namespace pushservice
