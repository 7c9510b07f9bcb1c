/*
 * Keeps the Dropbox session: it gets tokens from the token endpoint, builds the Dropbox client and
 * hands it to the loaders. refreshAccessToken takes a refresh token from user defaults if one is
 * stored; otherwise it trades the settings' authorization code for one and stores it, or else uses
 * the settings' fallback token. Each path ends in installClient, which builds the client, records
 * client, token and flag under mutex_, and reports the outcome to the delegate.
 * dropClientIfTokenExpired clears that state after an expired-token error, so the next refresh
 * starts over. The shared instance takes settings set by configureShared, or else resolves them.
 */
#include "app/remote/DropBoxFileManagementController.h"

#include <nlohmann/json.hpp>

#include "app/remote/SecretRedaction.h"
#include "platform/foundation/Base64.h"
#include "platform/net/URL.h"
#include "platform/net/URLSessionDataTask.h"

namespace velmora {

namespace {

constexpr const char* kRefreshTokenKey = "refreshToken";

// Function-local statics are created on first use, so they are ready whenever shared() or
// configureShared first runs.
std::mutex& sharedSettingsMutex() {
    static std::mutex m;
    return m;
}
std::optional<RemoteContentSettings>& sharedSettings() {
    static std::optional<RemoteContentSettings> s;
    return s;
}

// Preference order: settings given to configureShared, then resolved settings, then the demo file,
// then default-constructed settings. The lock is released before any file is read.
RemoteContentSettings settingsForShared() {
    {
        std::lock_guard lock(sharedSettingsMutex());
        if (sharedSettings()) return *sharedSettings();
    }
    std::string error;
    std::filesystem::path chosen;
    if (auto settings = RemoteContentSettings::resolve(std::nullopt, &error, &chosen)) return *settings;
    platform::log("Settings not usable (" + error + "); using the demo catalog settings");
    if (auto demo = RemoteContentSettings::load(RemoteContentSettings::demoFile(), &error)) return *demo;
    platform::log("Demo settings not usable (" + error + ")");
    return RemoteContentSettings{};
}

}  // namespace

// Settings are read once, on the first call; a later configureShared does not change this
// instance.
DropBoxFileManagementController& DropBoxFileManagementController::shared() {
    // Never destroyed: loader callbacks may still reach it while the process exits.
    static DropBoxFileManagementController* controller =
        new DropBoxFileManagementController(settingsForShared(), platform::UserDefaults::standard());
    return *controller;
}

void DropBoxFileManagementController::configureShared(RemoteContentSettings settings) {
    std::lock_guard lock(sharedSettingsMutex());
    // The first settings given are kept and later calls are ignored; they only matter if set
    // before the first shared().
    if (!sharedSettings()) sharedSettings() = std::move(settings);
}

DropBoxFileManagementController::DropBoxFileManagementController(RemoteContentSettings settings,
                                                                 platform::UserDefaults& userDefaults,
                                                                 platform::URLSession& session,
                                                                 platform::DispatchQueue* clientCallbackQueue)
    : settings_(std::move(settings)),
      session_(session),
      clientCallbackQueue_(clientCallbackQueue),
      userDefaultsStorageManager_(&userDefaults) {}

// The lock guards only the pointer read; the returned reference is used without it.
platform::UserDefaults& DropBoxFileManagementController::userDefaultsStorageManager() const {
    std::lock_guard lock(mutex_);
    return *userDefaultsStorageManager_;
}

void DropBoxFileManagementController::setUserDefaultsStorageManager(platform::UserDefaults& userDefaults) {
    std::lock_guard lock(mutex_);
    userDefaultsStorageManager_ = &userDefaults;
}

// Callers get their own shared_ptr, so a client stays alive for them even after
// dropClientIfTokenExpired resets the member.
std::shared_ptr<const platform::DropboxClient> DropBoxFileManagementController::dropBoxClientInstance() const {
    std::lock_guard lock(mutex_);
    return dropBoxClientInstance_;
}

std::shared_ptr<DropBoxInitializationDelegateHandler> DropBoxFileManagementController::operationHandlerDelegate()
    const {
    std::lock_guard lock(mutex_);
    // The delegate is held weakly: once its owner is gone, lock() yields null and installClient
    // reports to no one.
    return operationHandlerDelegate_.lock();
}

void DropBoxFileManagementController::setOperationHandlerDelegate(
    std::weak_ptr<DropBoxInitializationDelegateHandler> delegate) {
    std::lock_guard lock(mutex_);
    operationHandlerDelegate_ = std::move(delegate);
}

bool DropBoxFileManagementController::isDropBoxInitialized() const {
    std::lock_guard lock(mutex_);
    return isDropBoxInitialized_;
}

std::string DropBoxFileManagementController::currentAccessToken() const {
    std::lock_guard lock(mutex_);
    return currentAccessToken_;
}

void DropBoxFileManagementController::refreshAccessToken() {
    // Returns at once while a client is installed; otherwise the first request is chosen by what
    // user defaults hold.
    if (isDropBoxInitialized()) return;
    // A value of another type under the key counts as missing.
    if (auto stored = userDefaultsStorageManager().string(kRefreshTokenKey)) {
        requestAccessToken(
            *stored, [this](std::optional<std::string> accessToken) { installClient(accessToken, LogSet::update); });
        return;
    }
    requestRefreshToken(settings_.authorizationCode, [this](std::optional<std::string> refreshToken) {
        if (refreshToken) {
            // The refresh token is stored before the access request, so later runs take the
            // stored-token branch even if this access request fails.
            userDefaultsStorageManager().setValue(kRefreshTokenKey, *refreshToken);
            requestAccessToken(*refreshToken, [this](std::optional<std::string> accessToken) {
                installClient(accessToken, LogSet::firstOpen);
            });
        } else {
            // The fallback token is used for this attempt only; it is not stored.
            requestAccessToken(settings_.fallbackRefreshToken, [this](std::optional<std::string> accessToken) {
                installClient(accessToken, LogSet::update);
            });
        }
    });
}

void DropBoxFileManagementController::requestAccessToken(const std::string& refreshToken, TokenCompletion completion) {
    // Values are form-encoded: a token of letters and digits goes out unchanged, and no
    // character of a token can add fields to the request.
    postTokenRequest("refresh_token=" + platform::percentEncoded(refreshToken) + "&grant_type=refresh_token",
                     "access_token", std::move(completion));
}

void DropBoxFileManagementController::requestRefreshToken(const std::string& code, TokenCompletion completion) {
    // Differs from requestAccessToken only in the form fields and in the JSON member read back:
    // refresh_token instead of access_token.
    postTokenRequest("code=" + platform::percentEncoded(code) + "&grant_type=authorization_code", "refresh_token",
                     std::move(completion));
}

void DropBoxFileManagementController::postTokenRequest(const std::string& body, const std::string& member,
                                                       TokenCompletion completion) {
    // HTTP Basic credentials: base64 of "appKey:appSecret".
    const std::string credentials = platform::base64Encode(settings_.appKey + ":" + settings_.appSecret);
    platform::URLRequest request(settings_.tokenEndpoint);
    request.httpMethod = "POST";
    request.timeoutInterval = platform::seconds(60);
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setValue("Basic " + credentials, "Authorization");
    request.httpBody = platform::Data::fromString(body);
    // The reply body is capped at kMaximumTokenReplyBytes.
    request.maximumBodyLength = kMaximumTokenReplyBytes;
    session_
        .dataTask(std::move(request),
                  [member, completion = std::move(completion)](
                      std::optional<platform::Data> data, std::optional<platform::HTTPURLResponse>,
                      std::optional<platform::Error> error) { parseTokenResponse(data, error, member, completion); })
        ->resume();
}

void DropBoxFileManagementController::parseTokenResponse(const std::optional<platform::Data>& data,
                                                         const std::optional<platform::Error>& error,
                                                         const std::string& member, const TokenCompletion& completion) {
    // Neither early return calls completion, so on these failures installClient does not run and
    // the delegate is not told.
    if (!data || error) {
        platform::log(error ? error->localizedDescription() : "No data Available");
        return;
    }
    // Parsing without exceptions turns malformed JSON into a discarded value instead of throwing.
    auto json = nlohmann::json::parse(data->view(), nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        platform::log("error");
        return;
    }
    auto value = json.find(member);
    // A member that is missing or not a string, such as a number, gives nullopt, which
    // installClient treats as failure.
    completion(value != json.end() && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt);
}

void DropBoxFileManagementController::dropClientIfTokenExpired(
    const std::shared_ptr<const platform::DropboxClient>& client, const std::optional<platform::CallError>& error) {
    // Only an auth error whose summary starts with, or whose leaf tag equals, expired_access_token
    // clears the client; any other error leaves it in place.
    if (!error || error->kind != platform::CallError::Kind::authError ||
        !(error->summaryHasPrefix("expired_access_token") || error->leafTag() == "expired_access_token"))
        return;
    {
        std::lock_guard lock(mutex_);
        // Only the client that failed: a newer one may already be there.
        if (dropBoxClientInstance_ != client) return;
        dropBoxClientInstance_.reset();
        currentAccessToken_.clear();
        // With the flag cleared, the next refreshAccessToken goes through the token requests again
        // instead of returning at once.
        isDropBoxInitialized_ = false;
    }
    platform::log("The access token has expired; a new one is asked for");
}

void DropBoxFileManagementController::installClient(const std::optional<std::string>& accessToken, LogSet logSet) {
    // logSet changes only the wording of the log lines, never the steps taken.
    const bool update = logSet == LogSet::update;
    bool outcome = false;
    if (accessToken) {
        platform::DropboxClientConfiguration configuration;
        configuration.apiHost = settings_.apiHost;
        configuration.contentHost = settings_.contentHost;
        configuration.session = &session_;
        configuration.callbackQueue = clientCallbackQueue_;
        // Every client shares this controller's session and callback queue and caps each download
        // at maximumContentDocumentBytes.
        configuration.maximumDownloadLength = maximumContentDocumentBytes;
        auto client = std::make_shared<const platform::DropboxClient>(*accessToken, configuration);
        // The line comes before the flag: whoever sees the flag also finds the line.
        platform::log(std::string(update ? "good job token update " : "good job first open token  ") +
                      redactedSecret(*accessToken) + "," + "Optional(" + client->description() + ")");
        {
            std::lock_guard lock(mutex_);
            dropBoxClientInstance_ = client;
            currentAccessToken_ = *accessToken;
            isDropBoxInitialized_ = true;
        }
        outcome = true;
    } else {
        // Which failure text is logged depends on whether the path was a refresh-token exchange or
        // an update.
        platform::log(update ? "error initDropBox" : "error getReshreshToken");
    }
    // Runs after the lock is released, on success and on failure, passing whether a client was
    // installed.
    if (auto delegate = operationHandlerDelegate()) delegate->dropBoxInitializationDidFinish(outcome);
}

}  // namespace velmora
