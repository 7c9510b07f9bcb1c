/*
 * Sends the publisher's two requests to the push service over plain HTTP and turns each outcome
 * into a PublisherReply. parseServiceUrl checks a URL and splits it into host and port. send and
 * events each build a fresh client with a 5 s connect timeout, a 10 s read timeout and the secret
 * as a bearer token. replyOf maps a transport failure to status 0, with the error text as the
 * body.
 */
#include "tools/push-service/PublisherClient.h"

#include <regex>

#include <httplib.h>

namespace pushservice {

namespace {

PublisherReply replyOf(const httplib::Result& result) {
    if (!result) return {0, "the service cannot be reached: " + httplib::to_string(result.error())};
    return {result->status, result->body};
}

}  // namespace

std::optional<ServiceAddress> parseServiceUrl(const std::string& url) {
    static const std::regex form(R"(^http://(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.-]+):([0-9]{1,5})/?$)");
    std::smatch match;
    if (!std::regex_match(url, match, form)) return std::nullopt;
    auto host = match[1].str();
    // The brackets are stripped so the client gets the bare address.
    if (host.front() == '[') host = host.substr(1, host.size() - 2);
    int port = std::stoi(match[2].str());
    // The pattern allows 0 and values up to 99999, so the range is checked here; port 0 or 70000
    // yields nothing.
    if (port <= 0 || port > 65535) return std::nullopt;
    return ServiceAddress{host, port};
}

PublisherReply PublisherClient::send(const std::string& app, const std::string& device,
                                     const nlohmann::json& payload) const {
    nlohmann::json body{{"app", app}, {"payload", payload}};
    // An empty device leaves the key out entirely instead of sending an empty string.
    if (!device.empty()) body["device"] = device;
    httplib::Client client(address_.host, address_.port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    client.set_bearer_token_auth(secret_);
    return replyOf(client.Post("/v1/pushes", body.dump(), "application/json"));
}

PublisherReply PublisherClient::events(const std::string& appToken) const {
    httplib::Client client(address_.host, address_.port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    client.set_bearer_token_auth(secret_);
    return replyOf(client.Get("/v1/attribution/events", httplib::Params{{"appToken", appToken}}, httplib::Headers{}));
}

}  // namespace pushservice
