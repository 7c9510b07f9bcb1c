// The file operations of DropBoxFileManagementController: content documents, preview images
// and archives.
#include "app/remote/DropBoxFileManagementController.h"
#include "platform/net/URL.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSessionDataTask.h"

namespace velmora {

// Shared by every content-document type: the bytes reach `done` on the client's callback queue,
// and the template decides from them whether the download succeeded.
bool DropBoxFileManagementController::downloadDocumentBytes(
    const std::string& path,
    std::function<void(std::optional<platform::Data>, std::optional<platform::CallError>)> done) {
    // This is a snapshot taken under the mutex, and the copy keeps this client alive through the
    // call even if another thread replaces or drops it meanwhile.
    auto client = dropBoxClientInstance();
    if (!client) return false;
    client->files().download(path,
                             [this, client, done = std::move(done)](std::optional<platform::DownloadResult> result,
                                                                    std::optional<platform::CallError> error) {
                                 // This names the client that made this call, so the expiry check
                                 // concerns that client rather than whichever one is current when
                                 // the reply arrives.
                                 dropClientIfTokenExpired(client, error);
                                 // Bytes and error are passed on together, and the template treats
                                 // missing bytes or any error as a failure.
                                 done(result ? std::optional(result->data) : std::nullopt, std::move(error));
                             });
    return true;
}

void DropBoxFileManagementController::downloadPreviewImage(const std::string& path, BytesCompletion completion) {
    platform::log("Downloading image from: " + path);
    auto client = dropBoxClientInstance();
    if (!client) {
        // Asynchronously and on the loader's queue, like every other ending of this operation.
        session_.delegateQueue().async([completion = std::move(completion)] { completion(std::nullopt); });
        return;
    }
    // The link's reply comes on the loader's queue too: a failed link call completes there.
    client->files().getTemporaryLink(
        path,
        [this, client, completion = std::move(completion)](std::optional<platform::TemporaryLinkResult> result,
                                                           std::optional<platform::CallError> error) {
            dropClientIfTokenExpired(client, error);
            // Link failures and fetch failures end the same way, with `completion` given nothing.
            fetchViaTemporaryLink(result, error, completion, "Error downloading image: ", kMaximumPreviewImageBytes);
        },
        &session_.delegateQueue());
}

void DropBoxFileManagementController::downloadArchive(const std::string& path, BytesCompletion completion) {
    platform::log("Downloading RAR file from: " + path);
    auto client = dropBoxClientInstance();
    // Unlike the preview path, the no-client case calls `completion` at once, on the caller's
    // thread.
    if (!client) {
        completion(std::nullopt);
        return;
    }
    client->files().getTemporaryLink(
        path,
        [this, client, completion = std::move(completion)](std::optional<platform::TemporaryLinkResult> result,
                                                           std::optional<platform::CallError> error) {
            dropClientIfTokenExpired(client, error);
            // The archive ceiling comes from the settings (1024 MiB unless maximumArchiveMegabytes
            // sets it), while preview images use the fixed 32 MiB kMaximumPreviewImageBytes.
            fetchViaTemporaryLink(result, error, completion,
                                  "Error downloading RAR file: ", settings_.maximumArchiveBytes);
        },
        &session_.delegateQueue());
}

void DropBoxFileManagementController::fetchViaTemporaryLink(const std::optional<platform::TemporaryLinkResult>& result,
                                                            const std::optional<platform::CallError>& error,
                                                            BytesCompletion completion, const std::string& failureText,
                                                            std::size_t maximumLength) {
    // A link that does not parse as a URL counts the same as a missing result; the log then shows
    // the call error, or its absence, through describeOptional.
    if (!result || !platform::URL::parse(result->link)) {
        platform::log("Error getting temporary link: " + describeOptional(error));
        completion(std::nullopt);
        return;
    }
    // Only a successful reply brings the file: an error page (a 5xx of an overloaded server, the
    // 410 of an expired link) fails like a failed fetch, so that it is never shown as a picture
    // nor saved as an archive.
    platform::URLRequest request(result->link);
    // This caps the body at `maximumLength` bytes: 32 MiB for preview images, the settings' value
    // for archives.
    request.maximumBodyLength = maximumLength;
    session_
        .dataTask(
            std::move(request),
            [completion = std::move(completion), failureText](std::optional<platform::Data> data,
                                                              std::optional<platform::HTTPURLResponse> response,
                                                              std::optional<platform::Error> fetchError) {
                // This applies only when the transfer itself succeeded, so a transport error is
                // kept as it is. For example, a 404 with a body becomes badServerResponse,
                // described as "The server answered with HTTP status 404.", while 200 through 299
                // pass.
                if (!fetchError && response && (response->statusCode < 200 || response->statusCode > 299)) {
                    fetchError = platform::makeURLError(platform::URLErrorCode::badServerResponse, "");
                    fetchError->userInfo[platform::Error::kLocalizedDescriptionKey] =
                        "The server answered with HTTP status " + std::to_string(response->statusCode) + ".";
                }
                if (!data || fetchError) {
                    // The log line takes the printed form of an optional: "Optional(…)" with an
                    // error, "nil" when only the data is missing.
                    platform::log(failureText + (fetchError ? "Optional(" + fetchError->description() + ")" : "nil"));
                    completion(std::nullopt);
                    return;
                }
                // Zero-length data from a 2xx reply still counts as success.
                completion(std::move(data));
            })
        ->resume();
}

}  // namespace velmora
