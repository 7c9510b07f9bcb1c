#include "platform/dropbox/FilesRoutes.h"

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

}  // namespace

void FilesRoutes::download(const std::string& path, DownloadCompletion completion, DispatchQueue* queue) const {
    auto t = transport_;
    DispatchQueue* target = queue ? queue : t->callbackQueue;
    URLRequest request = routeRequest(*t, t->contentHost, "files/download");
    request.setValue(headerSafePathArgument(path), "Dropbox-API-Arg");
    auto finish = [target, completion = std::move(completion)](std::optional<DownloadResult> result,
                                                               std::optional<CallError> error) {
        target->async([completion, result = std::move(result), error = std::move(error)]() mutable {
            completion(std::move(result), std::move(error));
        });
    };
    t->session
        ->dataTask(std::move(request),
                   [finish](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
                       if (error || !response) {
                           return finish(std::nullopt, CallError::fromTransport(error.value_or(Error{"NSURLErrorDomain", -1, {}})));
                       }
                       const Data body = data.value_or(Data());
                       if (response->statusCode != 200) return finish(std::nullopt, CallError::fromResponse(*response, body.view()));
                       auto header = response->value("Dropbox-API-Result");
                       if (!header) return finish(std::nullopt, CallError::unexpectedResponse(*response, "no Dropbox-API-Result header"));
                       auto metadata = FileMetadata::fromJson(*header);
                       if (!metadata)
                           return finish(std::nullopt, CallError::unexpectedResponse(*response, "unreadable Dropbox-API-Result: " + *header));
                       finish(DownloadResult{std::move(*metadata), body}, std::nullopt);
                   })
        ->resume();
}

void FilesRoutes::getTemporaryLink(const std::string& path, TemporaryLinkCompletion completion, DispatchQueue* queue) const {
    auto t = transport_;
    DispatchQueue* target = queue ? queue : t->callbackQueue;
    URLRequest request = routeRequest(*t, t->apiHost, "files/get_temporary_link");
    request.setValue("application/json", "Content-Type");
    request.httpBody = Data::fromString(nlohmann::json{{"path", path}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    auto finish = [target, completion = std::move(completion)](std::optional<TemporaryLinkResult> result,
                                                               std::optional<CallError> error) {
        target->async([completion, result = std::move(result), error = std::move(error)]() mutable {
            completion(std::move(result), std::move(error));
        });
    };
    t->session
        ->dataTask(std::move(request),
                   [finish](std::optional<Data> data, std::optional<HTTPURLResponse> response, std::optional<Error> error) {
                       if (error || !response) {
                           return finish(std::nullopt, CallError::fromTransport(error.value_or(Error{"NSURLErrorDomain", -1, {}})));
                       }
                       const Data body = data.value_or(Data());
                       if (response->statusCode != 200) return finish(std::nullopt, CallError::fromResponse(*response, body.view()));
                       auto json = nlohmann::json::parse(body.view(), nullptr, /*allow_exceptions=*/false);
                       std::optional<FileMetadata> metadata;
                       if (json.is_object() && json.contains("metadata")) metadata = fileMetadataFrom(json["metadata"]);
                       if (!metadata || !json.contains("link") || !json["link"].is_string())
                           return finish(std::nullopt, CallError::unexpectedResponse(*response, "unreadable get_temporary_link result"));
                       finish(TemporaryLinkResult{std::move(*metadata), json["link"].get<std::string>()}, std::nullopt);
                   })
        ->resume();
}

}  // namespace platform
