/*
 * Connects the app to a push service and presents what it sends. Registration reuses a stored
 * device token or posts the device to the service, then keeps an EventSourceClient on the
 * service's stream with the token as bearer credential. Each "push" event is parsed on the main
 * thread, passed through a serial queue where the notification service extension may rewrite it,
 * and handed back to show(). show() puts up a banner and a desktop notification, sets the badge,
 * records the push, and tells observers and the delegate. Work from other threads posts to the
 * main loop with the generation_ it began under, so results from an earlier registration are
 * dropped.
 */
#include "platform/notifications/RemoteNotificationCenter.h"

#include <atomic>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Log.h"
#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/notifications/DesktopNotifications.h"
#include "platform/notifications/EventSourceClient.h"
#include "platform/notifications/ExtensionProcess.h"
#include "platform/notifications/NotificationBannerView.h"
#include "platform/services/AppBundle.h"
#include "platform/services/ExtensionHost.h"
#include "platform/services/SystemState.h"
#include "platform/ui/kit/Application.h"
#include "platform/ui/kit/Window.h"

namespace platform {

namespace {

// How long show() waits before logging an uncalled completion handler; the log text states 30 s,
// so the two change together.
constexpr Duration kCompletionWatch = seconds(30);

// Pushes are handled one at a time, in the order they came, off the main thread (the extension
// runs as a program of its own).
DispatchQueue& pushQueue() {
    // One serial queue, created on first use and never destroyed. Pushes without an extension pass
    // through it too, so banners appear in arrival order.
    static DispatchQueue* queue = new DispatchQueue("velmora.remote-notifications");
    return *queue;
}

// One key per service and application code, so tokens for different services or apps never
// overwrite each other.
std::string tokenKey(const RemoteNotificationRegistration& r) {
    return "remoteNotifications.deviceToken " + r.serviceUrl + " " + r.applicationCode;
}

// Exactly 64 lowercase hex digits; uppercase or any other length is rejected and leads to a fresh
// registration.
bool isDeviceToken(const std::string& token) {
    return token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Hex pairs become bytes, so a 64-digit token gives 32 bytes; callers pass tokens that passed
// isDeviceToken.
Data tokenBytes(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return Data(std::move(bytes));
}

// A missing key or a non-string value gives "" instead of throwing.
std::string stringAt(const NotificationUserInfo& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Null when the app delegate does not implement the remote-notification protocol; every delegate
// call checks for it.
RemoteNotificationApplicationDelegate* remoteDelegate() {
    return dynamic_cast<RemoteNotificationApplicationDelegate*>(Application::shared().delegate().get());
}

}  // namespace

// One push on its way to the screen, shared by received(), the push queue and show(). The
// extension step may overwrite the text fields and set extensionFailure.
struct RemoteNotificationCenter::Incoming {
    std::string identifier;
    NotificationUserInfo payload;
    std::string title, subtitle, body;
    bool mutableContent = false;
    std::string extensionFailure;
    TimePoint receivedAt;
};

RemoteNotificationCenter& RemoteNotificationCenter::shared() {
    static RemoteNotificationCenter* center = new RemoteNotificationCenter();
    return *center;
}

void RemoteNotificationCenter::setConfiguration(Configuration configuration) {
    configuration_ = std::move(configuration);
}

void RemoteNotificationCenter::registerForRemoteNotifications(RemoteNotificationRegistration registration) {
    // With the same service and app code and a running stream, nothing goes to the service; the
    // known token reaches the delegate again on a later main-loop turn.
    if (stream_ && registration.serviceUrl == registration_.serviceUrl &&
        registration.applicationCode == registration_.applicationCode) {
        // Already registered: the delegate hears the token again, as on the phone.
        RunLoop::main().post([token = deviceToken_] {
            if (auto* delegate = remoteDelegate())
                delegate->didRegisterForRemoteNotificationsWithDeviceToken(Application::shared(), tokenBytes(token));
        });
        return;
    }
    // Any other case first drops the old stream and bumps generation_, so late answers from the
    // previous registration are ignored.
    unregisterForRemoteNotifications();
    registration_ = registration;
    auto stored = systemState()->string(tokenKey(registration));
    if (stored && isDeviceToken(*stored)) {
        // A valid stored token skips the service. registered() is posted so the delegate hears
        // after this call returns, and only if nothing unregistered in between.
        RunLoop::main().post([this, registration, token = *stored, generation = generation_] {
            if (generation == generation_) registered(registration, token);
        });
        return;
    }
    registerDevice(registration);
}

void RemoteNotificationCenter::registerDevice(const RemoteNotificationRegistration& registration) {
    // POSTs the app code and name to /v1/devices. The answer arrives off the main thread and
    // reaches members only through the main loop.
    URLRequest request(registration.serviceUrl + "/v1/devices");
    request.httpMethod = "POST";
    request.setValue("application/json", "Content-Type");
    request.httpBody = Data::fromString(
        nlohmann::json{{"app", registration.applicationCode}, {"name", registration.applicationName}}.dump());
    auto generation = generation_;
    URLSession::shared()
        .dataTask(request,
                  [this, registration, generation](std::optional<Data> data, std::optional<HTTPURLResponse> response,
                                                   std::optional<Error> error) {
                      std::string token, reason;
                      if (error) {
                          reason = error->localizedDescription();
                      } else {
                          // Parsing does not throw: a missing or malformed body becomes a
                          // discarded value and falls through to the "HTTP <status>" reason.
                          auto json = nlohmann::json::parse(data ? data->view() : "", nullptr, false);
                          // Success needs status 201 and a 64-character deviceToken. Otherwise the
                          // service's "reason" string is used if present, else the HTTP status,
                          // which is 0 when no response came.
                          if (response && response->statusCode == 201 && json.is_object() &&
                              json.value("deviceToken", "").size() == 64)
                              token = json["deviceToken"].get<std::string>();
                          else if (json.is_object() && json.contains("reason") && json["reason"].is_string())
                              reason = json["reason"].get<std::string>();
                          else
                              reason = "HTTP " + std::to_string(response ? response->statusCode : 0);
                      }
                      RunLoop::main().post([this, registration, generation, token, reason] {
                          if (generation != generation_) return;
                          // A token of the right length that is not lowercase hex lands in
                          // failed(), with the no-token text when no other reason was set.
                          if (isDeviceToken(token))
                              registered(registration, token);
                          else
                              failed(reason.empty() ? "the service gave no device token" : reason);
                      });
                  })
        ->resume();
}

// The token is stored, the stream opens, and only then is the delegate told. A delegate that
// registers again from its callback finds stream_ set and takes the fast path.
void RemoteNotificationCenter::registered(const RemoteNotificationRegistration& registration, std::string token) {
    systemState()->setValue(tokenKey(registration), token);
    deviceToken_ = token;
    openStream(registration, token);
    if (auto* delegate = remoteDelegate())
        delegate->didRegisterForRemoteNotificationsWithDeviceToken(Application::shared(), tokenBytes(token));
}

void RemoteNotificationCenter::failed(const std::string& reason) {
    // The delegate gets code 1 in this domain, with the service URL and the reason in the
    // localized description.
    Error error{"RemoteNotificationErrorDomain", 1, {}};
    error.userInfo[Error::kLocalizedDescriptionKey] =
        "Could not register with the push service at " + registration_.serviceUrl + ": " + reason;
    if (auto* delegate = remoteDelegate())
        delegate->didFailToRegisterForRemoteNotificationsWithError(Application::shared(), error);
}

void RemoteNotificationCenter::openStream(const RemoteNotificationRegistration& registration,
                                          const std::string& token) {
    // Each callback runs on the client's thread and only posts to the main loop; the captured
    // generation keeps a replaced stream's events away from the center.
    auto generation = generation_;
    EventSourceClient::Options options;
    options.url = registration.serviceUrl + "/v1/stream";
    options.headers = {"Authorization: Bearer " + token};
    options.initialRetry = configuration_.initialRetry;
    options.maximumRetry = configuration_.maximumRetry;
    EventSourceClient::Callbacks callbacks;
    callbacks.onOpen = [this, generation] {
        RunLoop::main().post([this, generation] {
            if (generation == generation_) connected_ = true;
        });
    };
    callbacks.onEvent = [this, generation](const ServerSentEvent& event) {
        // Only events typed "push" count; events without an event: field arrive as "message" and
        // are ignored.
        if (event.type != "push") return;
        RunLoop::main().post([this, generation, event] {
            if (generation == generation_) received(event.id, event.data);
        });
    };
    callbacks.onError = [this, generation, registration](int status, const std::string&) {
        // 401, 403 and 404 mean the service has dropped this token. Returning false ends the
        // client's loop, and the posted work deletes the stored token and registers afresh. Any
        // other status reconnects with back-off.
        bool forgotten = status == 401 || status == 403 || status == 404;
        RunLoop::main().post([this, generation, registration, forgotten] {
            if (generation != generation_) return;
            connected_ = false;
            if (!forgotten) return;
            // The service no longer knows this token: register the device again.
            log("remote notifications: the push service refused the device token; registering again");
            // This destroys stream_, joining the client thread. That is allowed because it runs
            // from the main loop, not inside a callback, and the thread is already leaving its
            // loop.
            forgetDeviceToken(registration);
            registration_ = registration;
            registerDevice(registration);
        });
        return !forgotten;
    };
    stream_ = std::make_unique<EventSourceClient>(std::move(options), std::move(callbacks));
    stream_->start();
}

void RemoteNotificationCenter::unregisterForRemoteNotifications() {
    // Bumping generation_ first turns every task already posted by the old stream into a no-op.
    // stream_.reset() stops the client and waits for its thread.
    ++generation_;
    stream_.reset();
    connected_ = false;
}

void RemoteNotificationCenter::forgetDeviceToken(const RemoteNotificationRegistration& registration) {
    unregisterForRemoteNotifications();
    // Unlike plain unregistering, the stored token is deleted too, so the next registration must
    // go to the service.
    systemState()->removeObject(tokenKey(registration));
    deviceToken_.clear();
}

void RemoteNotificationCenter::received(const std::string& eventId, const std::string& data) {
    // Runs on the main thread. Data that is not a JSON object is logged and dropped, so no banner
    // and no delegate call follow.
    auto payload = NotificationUserInfo::parse(data, nullptr, false);
    if (!payload.is_object()) {
        log("remote notifications: push " + eventId + " is not a JSON object; dropped");
        return;
    }
    auto incoming = std::make_shared<Incoming>();
    // The event id is the last one the stream saw, so a push without an id of its own repeats the
    // previous identifier.
    incoming->identifier = "push-" + eventId;
    incoming->receivedAt = std::chrono::steady_clock::now();
    // A missing or non-object aps reads as empty, meaning no alert and no mutable-content. A
    // string alert fills only the body; an object alert gives title, subtitle and body, each ""
    // when absent or not a string.
    NotificationUserInfo aps =
        payload.contains("aps") && payload["aps"].is_object() ? payload["aps"] : NotificationUserInfo::object();
    if (auto alert = aps.find("alert"); alert != aps.end()) {
        if (alert->is_string()) {
            incoming->body = alert->get<std::string>();
        } else if (alert->is_object()) {
            incoming->title = stringAt(*alert, "title");
            incoming->subtitle = stringAt(*alert, "subtitle");
            incoming->body = stringAt(*alert, "body");
        }
    }
    auto m = aps.find("mutable-content");
    // Only the number 1 (1 or 1.0) turns on the extension; true, "1" and 2 do not.
    incoming->mutableContent = m != aps.end() && m->is_number() && m->get<double>() == 1;
    incoming->payload = std::move(payload);

    std::optional<ExtensionBundle> extension;
    if (incoming->mutableContent) {
        // configuration_.appBundle, when set, replaces the main bundle, and the first notification
        // service extension found is used.
        auto bundle = configuration_.appBundle ? std::optional<AppBundle>(AppBundle(*configuration_.appBundle))
                                               : AppBundle::main();
        if (bundle) {
            auto found = bundle->extensions(ExtensionInfo::kNotificationServicePoint);
            if (!found.empty()) extension = found.front();
        }
        // The push is still shown, with its original text and this reason recorded.
        if (!extension) incoming->extensionFailure = "the app has no notification service extension";
    }
    // The job runs even without an extension so arrival order holds. The limits are copied now, so
    // later configuration changes do not reach a push already queued.
    pushQueue().async([incoming, extension, limit = configuration_.extensionTimeLimit,
                       grace = configuration_.extensionGrace] {
        if (extension) {
            // The request carries the alert text, the sound, a numeric badge and the whole payload
            // as userInfo.
            NotificationUserInfo request = {{"identifier", incoming->identifier},
                                            {"title", incoming->title},
                                            {"subtitle", incoming->subtitle},
                                            {"body", incoming->body}};
            const auto& aps = incoming->payload["aps"];
            if (aps.contains("sound")) request["sound"] = aps["sound"];
            if (aps.contains("badge") && aps["badge"].is_number()) request["badge"] = aps["badge"];
            request["userInfo"] = incoming->payload;
            auto run = runExtension(*extension, request.dump(), limit, grace);
            auto delivered =
                run.delivered ? NotificationUserInfo::parse(*run.delivered, nullptr, false) : NotificationUserInfo();
            // A delivered object replaces all three fields, and a key it leaves out becomes empty,
            // so dropping "subtitle" removes the subtitle.
            if (delivered.is_object()) {
                incoming->title = stringAt(delivered, "title");
                incoming->subtitle = stringAt(delivered, "subtitle");
                incoming->body = stringAt(delivered, "body");
            } else {
                // On failure the push keeps its original text, and the reason is recorded and
                // logged.
                incoming->extensionFailure = run.failure.empty() ? "the extension's answer is not JSON" : run.failure;
                log("remote notifications: " + incoming->identifier +
                    " shown unchanged: " + incoming->extensionFailure);
            }
        }
        // show() runs on the main loop, in the order pushes entered the queue.
        RunLoop::main().post([incoming] { RemoteNotificationCenter::shared().show(incoming); });
    });
}

void RemoteNotificationCenter::show(std::shared_ptr<Incoming> incoming) {
    PresentedNotification shown;
    shown.identifier = incoming->identifier;
    shown.title = incoming->title;
    shown.subtitle = incoming->subtitle;
    shown.body = incoming->body;
    shown.mutableContent = incoming->mutableContent;
    shown.extensionFailure = incoming->extensionFailure;
    shown.receivedAt = incoming->receivedAt;
    // userInfo is rebuilt so the delegate and the tap handler see the final text. A string alert
    // "Hi" comes out as {"title": "", "body": "Hi"}; subtitle is written only when non-empty or
    // already present.
    NotificationUserInfo userInfo = incoming->payload;
    auto& aps = userInfo["aps"];
    if (!aps.is_object()) aps = NotificationUserInfo::object();
    if (!aps["alert"].is_object()) aps["alert"] = NotificationUserInfo::object();
    aps["alert"]["title"] = shown.title;
    if (!shown.subtitle.empty() || aps["alert"].contains("subtitle")) aps["alert"]["subtitle"] = shown.subtitle;
    aps["alert"]["body"] = shown.body;
    shown.userInfo = userInfo;

    if (Window* window = Application::shared().keyWindow()) {
        // A newer push removes the previous banner first. Without a key window no banner appears,
        // but everything after this block still happens.
        if (auto old = banner_.lock()) old->removeFromSuperview();
        auto banner = View::make<NotificationBannerView>(
            window->bounds(), window->safeAreaInsets().top,
            NotificationBannerView::Content{registration_.applicationName, shown.title, shown.subtitle, shown.body});
        // The action keeps only a weak reference; a strong one would make the banner own itself
        // through its own action.
        std::weak_ptr<NotificationBannerView> weak = banner;
        banner->addAction(
            [this, weak, userInfo](Control&) {
                // The banner outlives its own action: the last reference goes from the main queue.
                if (auto b = weak.lock()) {
                    b->removeFromSuperview();
                    // The empty task holds b until a later main-loop turn, so removal cannot free
                    // the banner while its own action is running.
                    RunLoop::main().post([b] {});
                }
                if (opened_) opened_(userInfo);
            },
            ControlEvent::touchUpInside);
        window->addSubview(banner);
        banner_ = banner;
        // Auto-dismiss after bannerDuration; if the banner has already been released, the weak
        // pointer makes this do nothing.
        RunLoop::main().postAfter(configuration_.bannerDuration, [weak] {
            if (auto b = weak.lock()) b->removeFromSuperview();
        });
    }
    // The subtitle goes on its own line above the body.
    std::string desktopBody = shown.subtitle.empty() ? shown.body : shown.subtitle + "\n" + shown.body;
    DesktopNotifications::shared().post({registration_.applicationName, shown.title, desktopBody});
    // Only an integer badge is applied: 3 sets the badge, while 3.5 or "3" is ignored.
    if (auto badge = aps.find("badge"); badge != aps.end() && badge->is_number_integer())
        Application::shared().setIconBadgeNumber(badge->get<long>());

    shown.shownAt = std::chrono::steady_clock::now();
    // presented_ grows with every shown push until reset().
    presented_.push_back(shown);
    for (const auto& observer : observers_) observer(shown);

    if (auto* delegate = remoteDelegate()) {
        // Counts completion-handler calls and is shared by the handler and the 30 s watch. Only
        // the second call logs; later calls are counted silently.
        auto calls = std::make_shared<std::atomic<int>>(0);
        std::string id = shown.identifier;
        delegate->didReceiveRemoteNotification(Application::shared(), userInfo, [calls, id](BackgroundFetchResult) {
            if (++*calls == 2)
                log("remote notifications: the completion handler for " + id + " was called more than once");
        });
        RunLoop::main().postAfter(kCompletionWatch, [calls, id] {
            if (*calls == 0)
                log("remote notifications: the completion handler for " + id + " was not called within 30 s");
        });
    }
}

void RemoteNotificationCenter::addPresentedObserver(std::function<void(const PresentedNotification&)> observer) {
    observers_.push_back(std::move(observer));
}

// Null once the banner has left its window, even if something still holds it.
NotificationBannerView* RemoteNotificationCenter::banner() const {
    auto b = banner_.lock();
    return b && b->superview() ? b.get() : nullptr;
}

void RemoteNotificationCenter::reset() {
    unregisterForRemoteNotifications();
    deviceToken_.clear();
    // Only in-memory state is cleared. The token in systemState survives, so the next registration
    // for the same service and app reuses it.
    registration_ = {};
    if (auto b = banner_.lock()) b->removeFromSuperview();
    banner_.reset();
    presented_.clear();
    observers_.clear();
    opened_ = nullptr;
}

}  // namespace platform
