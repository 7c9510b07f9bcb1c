#pragma once
// The app's one connection to its Dropbox account: turns a refresh token into an access token
// at the OAuth 2 token endpoint, keeps the Dropbox client of that token, and runs the file
// operations (content documents, preview images, archives) through it.
//
// Threads: every method may be called from any thread and returns at once. Token requests,
// preview images and archives complete on the HTTP loader's callback queue; content documents
// on the Dropbox client's callback queue, the main queue. The client, the access token and the
// flag are written on the loader's queue and read anywhere under one mutex.
//
// Secrets: the access token reaches the log only redacted; the refresh token obtained for the
// authorization code is kept in the user-defaults file, which only the user can read.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/remote/ContentDocumentLogging.h"
#include "app/remote/DropBoxInitializationDelegateHandler.h"
#include "app/remote/RemoteContentSettings.h"
#include "platform/dropbox/DropboxClient.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLSession.h"

namespace velmora {

class DropBoxFileManagementController {
public:
    using TokenCompletion = std::function<void(std::optional<std::string> token)>;
    using BytesCompletion = std::function<void(std::optional<platform::Data> bytes)>;

    // The shared instance, made on first use with configureShared()'s settings, else those
    // RemoteContentSettings::resolve() finds, with the standard user defaults and the shared
    // loader. Kept until the process ends.
    static DropBoxFileManagementController& shared();
    // Call before the first shared(); later calls change nothing.
    static void configureShared(RemoteContentSettings settings);

    // A controller of its own (tools, tests). `session` carries the token requests, the file
    // fetches and the client's calls; `clientCallbackQueue` is the Dropbox client's callback
    // queue (null: the main queue).
    DropBoxFileManagementController(RemoteContentSettings settings, platform::UserDefaults& userDefaults,
                                    platform::URLSession& session = platform::URLSession::shared(),
                                    platform::DispatchQueue* clientCallbackQueue = nullptr);
    DropBoxFileManagementController(const DropBoxFileManagementController&) = delete;
    DropBoxFileManagementController& operator=(const DropBoxFileManagementController&) = delete;

    // State.
    platform::UserDefaults& userDefaultsStorageManager() const;
    void setUserDefaultsStorageManager(platform::UserDefaults& userDefaults);
    // Absent until an access token was obtained; the latest attempt's client afterwards, until a
    // call answers that its access token has expired: then it is dropped, and the next
    // refreshAccessToken (the connectivity monitor's check, once a second) asks for a new one.
    std::shared_ptr<const platform::DropboxClient> dropBoxClientInstance() const;
    std::shared_ptr<DropBoxInitializationDelegateHandler> operationHandlerDelegate() const;
    void setOperationHandlerDelegate(std::weak_ptr<DropBoxInitializationDelegateHandler> delegate);
    bool isDropBoxInitialized() const;
    std::string currentAccessToken() const;
    const RemoteContentSettings& settings() const { return settings_; }

    // Authorisation. refreshAccessToken does nothing while a client exists; otherwise it starts
    // an attempt with the stored refresh token, or with the authorization code and then the
    // fallback refresh token.
    void refreshAccessToken();
    void requestAccessToken(const std::string& refreshToken, TokenCompletion completion);
    void requestRefreshToken(const std::string& code, TokenCompletion completion);
    // Calls `completion` with the reply's `member` when it is a string, with nothing when the
    // reply is a JSON object without it; logs and ends without calling it otherwise.
    static void parseTokenResponse(const std::optional<platform::Data>& data,
                                   const std::optional<platform::Error>& error, const std::string& member,
                                   const TokenCompletion& completion);

    // File operations.
    //
    // A content document, decoded. No client: nothing happens and `completion` is never called.
    template <class Document>
    void downloadContentDocument(const std::string& path, std::function<void(std::optional<Document>)> completion);
    // Preview-image bytes through a temporary link. Completes on the loader's callback queue,
    // whatever fails; without a client with nothing (asynchronously), so that callers can retry.
    void downloadPreviewImage(const std::string& path, BytesCompletion completion);
    // Archive bytes through a temporary link. Completes on the loader's callback queue, whatever
    // fails; without a client with nothing, before returning.
    void downloadArchive(const std::string& path, BytesCompletion completion);
    // GETs the link of `result`; logs `failureText` or "Error getting temporary link: " on failure.
    // A file of more than `maximumLength` bytes, and a reply whose HTTP status is not a success
    // (an error page), fail as a failed fetch does.
    void fetchViaTemporaryLink(const std::optional<platform::TemporaryLinkResult>& result,
                               const std::optional<platform::CallError>& error, BytesCompletion completion,
                               const std::string& failureText, std::size_t maximumLength);

    // Ceilings of what the operations take into memory. Content documents:
    // maximumContentDocumentBytes; archives: the settings' maximumArchiveBytes.
    static constexpr std::size_t kMaximumPreviewImageBytes = std::size_t{32} << 20;
    static constexpr std::size_t kMaximumTokenReplyBytes = std::size_t{1} << 20;

private:
    enum class LogSet { update, firstOpen };
    void installClient(const std::optional<std::string>& accessToken, LogSet logSet);
    // After a call of `client`: an expired access token drops that client (see dropBoxClientInstance).
    void dropClientIfTokenExpired(const std::shared_ptr<const platform::DropboxClient>& client,
                                  const std::optional<platform::CallError>& error);
    void postTokenRequest(const std::string& body, const std::string& member, TokenCompletion completion);
    // Downloads `path` with the current client; no client: returns false and does nothing.
    bool downloadDocumentBytes(
        const std::string& path,
        std::function<void(std::optional<platform::Data>, std::optional<platform::CallError>)> done);

    const RemoteContentSettings settings_;
    platform::URLSession& session_;
    platform::DispatchQueue* const clientCallbackQueue_;

    mutable std::mutex mutex_;
    platform::UserDefaults* userDefaultsStorageManager_;                            // GUARDED_BY(mutex_)
    std::shared_ptr<const platform::DropboxClient> dropBoxClientInstance_;          // GUARDED_BY(mutex_)
    std::weak_ptr<DropBoxInitializationDelegateHandler> operationHandlerDelegate_;  // GUARDED_BY(mutex_)
    bool isDropBoxInitialized_ = false;                                             // GUARDED_BY(mutex_)
    std::string currentAccessToken_;                                                // GUARDED_BY(mutex_)
};

template <class Document>
void DropBoxFileManagementController::downloadContentDocument(const std::string& path,
                                                              std::function<void(std::optional<Document>)> completion) {
    using Traits = ContentDocumentTraits<Document>;
    downloadDocumentBytes(path, [completion = std::move(completion)](std::optional<platform::Data> bytes,
                                                                     std::optional<platform::CallError> error) {
        if (!bytes || error) {
            logDocumentDownloadFailure(Traits::logStyle, error);
            completion(std::nullopt);
            return;
        }
        if constexpr (Traits::logStyle == DocumentLogStyle::mods)
            platform::log(" Downloaded data json: " + describeBytes(*bytes));
        auto decoded = Traits::decode(bytes->view());
        if (!decoded) {
            logDocumentDecodingError(Traits::logStyle, decoded.error());
            completion(std::nullopt);
            return;
        }
        if constexpr (Traits::logStyle == DocumentLogStyle::cars)
            platform::log("Downloaded JSON: " + describeDocument(decoded.value()));
        completion(std::move(decoded).value());
    });
}

}  // namespace velmora
