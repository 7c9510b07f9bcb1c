/*
 * Implements the two files routes on the shared transport. Each route builds a POST with
 * routeRequest, sets its argument and body ceiling, and passes a reader to callRoute. callRoute
 * runs the data task and sorts the outcome into transport failure, non-200 reply or the reader's
 * verdict. Every branch ends in finish, which posts the completion with async to the chosen queue.
 */
#include "platform/dropbox/FilesRoutes.h"

#include <variant>

#include <nlohmann/json.hpp>

#include "platform/dropbox/FileMetadata_internal.h"
#include "platform/dropbox/HeaderSafeJson.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"

namespace platform {

namespace {

URLRequest routeRequest(const DropboxTransport& t, const std::string& host, const char* route) {
    URLRequest request(host + "/2/" + route);
    request.httpMethod = "POST";
    request.setValue("Bearer " + t.accessToken, "Authorization");
    return request;
}

// Sends `request` and hands the outcome to `completion` on `queue` (the transport's callback
// queue when null): a transport failure or a status other than 200 as a CallError; otherwise
// what `read` makes of the response and its body, a Result or a CallError.
template <class Result, class Read>
void callRoute(const DropboxTransport& t, URLRequest request, DispatchQueue* queue,
               std::function<void(std::optional<Result>, std::optional<CallError>)> completion, Read read) {
    // A per-call queue wins; a null one falls back to the transport's queue, which makeTransport
    // never leaves null.
    DispatchQueue* target = queue ? queue : t.callbackQueue;
    auto finish = [target, completion = std::move(completion)](std::optional<Result> result,
                                                               std::optional<CallError> error) {
        // finish is not mutable, so the completion is copied into each posted block rather than
        // moved; only the result and error are moved.
        target->async([completion, result = std::move(result), error = std::move(error)]() mutable {
            completion(std::move(result), std::move(error));
        });
    };
    t.session
        ->dataTask(std::move(request),
                   [finish, read = std::move(read)](std::optional<Data> data, std::optional<HTTPURLResponse> response,
                                                    std::optional<Error> error) {
                       // A reply without an HTTPURLResponse also counts as a transport failure;
                       // when no Error came with it, a generic one is made so fromTransport always
                       // gets a value.
                       if (error || !response)
                           return finish(std::nullopt,
                                         CallError::fromTransport(error.value_or(Error{"NSURLErrorDomain", -1, {}})));
                       // A missing body reads as empty, so a bodiless 401 still reaches
                       // fromResponse.
                       const Data body = data.value_or(Data());
                       if (response->statusCode != 200)
                           return finish(std::nullopt, CallError::fromResponse(*response, body.view()));
                       // The reader sees only 200 replies and returns either the finished result
                       // or an unexpectedResponse error.
                       std::variant<Result, CallError> outcome = read(*response, body);
                       if (auto* failure = std::get_if<CallError>(&outcome))
                           return finish(std::nullopt, std::move(*failure));
                       finish(std::get<Result>(std::move(outcome)), std::nullopt);
                   })
        ->resume();
}

}  // namespace

void FilesRoutes::download(const std::string& path, DownloadCompletion completion, DispatchQueue* queue) const {
    URLRequest request = routeRequest(*transport_, transport_->contentHost, "files/download");
    // files/download takes its argument in a header and has no request body, so the path is sent
    // as ASCII-only JSON.
    request.setValue(headerSafePathArgument(path), "Dropbox-API-Arg");
    request.maximumBodyLength = transport_->maximumDownloadLength;
    callRoute<DownloadResult>(
        *transport_, std::move(request), queue, std::move(completion),
        [](const HTTPURLResponse& response, const Data& body) -> std::variant<DownloadResult, CallError> {
            // The metadata comes from a header; the body is the file's bytes and is passed on as
            // Data, whose copies share one buffer.
            auto header = response.value("Dropbox-API-Result");
            if (!header) return CallError::unexpectedResponse(response, "no Dropbox-API-Result header");
            auto metadata = FileMetadata::fromJson(*header);
            if (!metadata) return CallError::unexpectedResponse(response, "unreadable Dropbox-API-Result: " + *header);
            return DownloadResult{std::move(*metadata), body};
        });
}

void FilesRoutes::getTemporaryLink(const std::string& path, TemporaryLinkCompletion completion,
                                   DispatchQueue* queue) const {
    URLRequest request = routeRequest(*transport_, transport_->apiHost, "files/get_temporary_link");
    request.setValue("application/json", "Content-Type");
    // RPC replies use the fixed result ceiling, not the configured download limit.
    request.maximumBodyLength = kMaximumResultLength;
    // The argument travels in the body, so non-ASCII stays unescaped; invalid UTF-8 in the path is
    // replaced instead of throwing.
    request.httpBody =
        Data::fromString(nlohmann::json{{"path", path}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    callRoute<TemporaryLinkResult>(
        *transport_, std::move(request), queue, std::move(completion),
        [](const HTTPURLResponse& response, const Data& body) -> std::variant<TemporaryLinkResult, CallError> {
            // A parse failure yields a discarded value, which is no object, so it falls through to
            // the unexpectedResponse below.
            auto json = nlohmann::json::parse(body.view(), nullptr, /*allow_exceptions=*/false);
            std::optional<FileMetadata> metadata;
            if (json.is_object() && json.contains("metadata")) metadata = fileMetadataFrom(json["metadata"]);
            if (!metadata || !json.contains("link") || !json["link"].is_string())
                return CallError::unexpectedResponse(response, "unreadable get_temporary_link result");
            return TemporaryLinkResult{std::move(*metadata), json["link"].get<std::string>()};
        });
}

}  // namespace platform
