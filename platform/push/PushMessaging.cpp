/*
 * Implements the push SDK's shared instance and its setup. initialize checks and stores the
 * application code and name, creates the in-app and data-privacy managers and routes opened
 * notifications to opened(). registerForPushNotifications needs that code and the settings'
 * service address. The app's platform callbacks then set or clear the hex device token and forward
 * payloads to the weakly held delegate.
 */
#include "platform/push/PushMessaging.h"

#include <regex>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/notifications/RemoteNotificationCenter.h"
#include "platform/push/DataPrivacyManager.h"
#include "platform/push/InAppMessagingManager.h"
#include "platform/push/ServiceEndpoints.h"
#include "platform/ui/kit/Application.h"

namespace platform {

namespace {

std::string hex(const Data& data) {
    // Two lower-case digits per byte, high half first; for example, the byte 0x3A gives "3a".
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (auto byte : data.span()) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Tokens reach the log shortened.
std::string redacted(const std::string& token) { return token.substr(0, 6) + "…(redacted)"; }

}  // namespace

PushMessaging& PushMessaging::shared() {
    // Created on first use and never deleted.
    static PushMessaging* instance = new PushMessaging();
    return *instance;
}

bool PushApplicationManager::isApplicationCode(const std::string& code) {
    static const std::regex form("[0-9A-F]{5}-[0-9A-F]{5}");
    // The match covers the whole string, so "3FA9C-7B21E" passes while "3fa9c-7b21e" or a longer
    // string fails.
    return std::regex_match(code, form);
}

bool PushApplicationManager::initialize(const std::string& applicationCode, const std::string& applicationName) {
    if (!isApplicationCode(applicationCode) || applicationName.empty()) {
        log("push: not initialised: the application code must be five upper-case hexadecimal digits, a hyphen and "
            "five more, and the name must not be empty");
        return false;
    }
    auto& sdk = PushMessaging::shared();
    // Nothing is stored until both checks pass; a later successful call overwrites code and name
    // but keeps the existing managers.
    sdk.applicationCode_ = applicationCode;
    sdk.applicationName_ = applicationName;
    InAppMessagingManager::makeShared();
    DataPrivacyManager::makeShared();
    RemoteNotificationCenter::shared().setOpenedHandler(
        [](const NotificationUserInfo& userInfo) { PushMessaging::shared().opened(userInfo); });
    log("push: initialised for " + applicationName + " (" + applicationCode + ")");
    return true;
}

void PushMessaging::registerForPushNotifications() {
    auto url = pushServiceUrl();
    // The code is checked first, so when both are missing only the code is reported.
    std::string missing = applicationCode_.empty() ? "the SDK was not initialised with an application code"
                          : !url                   ? "the settings name no pushServiceUrl"
                                                   : "";
    if (!missing.empty()) {
        // The platform's failure callback, as when the platform cannot register.
        RunLoop::main().post([missing] {
            if (auto* delegate =
                    dynamic_cast<RemoteNotificationApplicationDelegate*>(Application::shared().delegate().get())) {
                Error error{"PushMessagingErrorDomain", 1, {{Error::kLocalizedDescriptionKey, missing}}};
                delegate->didFailToRegisterForRemoteNotificationsWithError(Application::shared(), error);
            }
        });
        return;
    }
    RemoteNotificationCenter::shared().registerForRemoteNotifications({*url, applicationCode_, applicationName_});
}

void PushMessaging::didRegisterDevice(const Data& deviceToken) {
    pushToken_ = hex(deviceToken);
    log("push: registered, device token " + redacted(pushToken_));
}

void PushMessaging::didFailToRegisterDevice(const Error& error) {
    pushToken_.clear();
    log("push: registration failed: " + error.localizedDescription());
}

void PushMessaging::didReceivePush(const NotificationUserInfo& userInfo) {
    PushMessage message;
    // An empty or non-object payload is left absent.
    if (userInfo.is_object() && !userInfo.empty()) message.payload = userInfo;
    // If the delegate has been released, the message is dropped.
    if (auto d = delegate()) d->onMessageReceived(*this, message);
}

void PushMessaging::opened(const NotificationUserInfo& userInfo) {
    PushMessage message;
    if (userInfo.is_object() && !userInfo.empty()) message.payload = userInfo;
    if (auto d = delegate()) d->onMessageOpened(*this, message);
}

void PushMessaging::reset() {
    delegate_.reset();
    applicationCode_.clear();
    applicationName_.clear();
    pushToken_.clear();
    // After this, both managers' shared() give null until initialize runs again.
    InAppMessagingManager::dropShared();
    DataPrivacyManager::dropShared();
}

}  // namespace platform
