#pragma once
// The push SDK: the app's client of the push service.
//
//   PushMessaging::shared()                    the SDK's shared instance; its delegate hears of
//                                              messages received and opened (held weakly)
//   PushApplicationManager::initialize(c, n)   the application code ("3FA9C-7B21E": five
//                                              upper-case hexadecimal digits, a hyphen, five
//                                              more) and the application's name; after it the
//                                              in-app messaging and data-privacy managers exist
//   registerForPushNotifications()             asks the platform to register the device with
//                                              the push service (pushServiceUrl of the settings)
//   didRegisterDevice / didFailToRegisterDevice / didReceivePush
//                                              the app hands the platform's callbacks on here
//
// Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/notifications/RemoteNotificationDelegate.h"

namespace platform {

class PushMessaging;

struct PushMessage {
    // The push's payload dictionary; nothing for a message that came without one.
    std::optional<NotificationUserInfo> payload;
    // The payload as text, as the SDK describes it.
    std::string payloadDescription() const { return payload ? payload->dump() : std::string(); }
};

class PushMessagingDelegate {
public:
    virtual ~PushMessagingDelegate() = default;
    virtual void onMessageReceived(PushMessaging&, const PushMessage& message) = 0;
    virtual void onMessageOpened(PushMessaging&, const PushMessage& message) = 0;
};

class PushMessaging {
public:
    static PushMessaging& shared();

    void setDelegate(std::weak_ptr<PushMessagingDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<PushMessagingDelegate> delegate() const { return delegate_.lock(); }

    // Needs the application code (PushApplicationManager::initialize) and the service's address;
    // without either, the platform's failure callback gets the reason.
    void registerForPushNotifications();

    void didRegisterDevice(const Data& deviceToken);
    void didFailToRegisterDevice(const Error& error);
    // A notification the platform handed the app; the delegate's onMessageReceived follows.
    void didReceivePush(const NotificationUserInfo& userInfo);

    // The device token as hex once registered, else empty.
    const std::string& pushToken() const { return pushToken_; }
    const std::string& applicationCode() const { return applicationCode_; }
    const std::string& applicationName() const { return applicationName_; }

    // Tests: forget the application, the token and the delegate.
    void reset();

private:
    friend class PushApplicationManager;
    PushMessaging() = default;
    void opened(const NotificationUserInfo& userInfo);

    std::weak_ptr<PushMessagingDelegate> delegate_;
    std::string applicationCode_, applicationName_, pushToken_;
};

class PushApplicationManager {
public:
    // False (and nothing changes) when the code is not of the application-code form or the
    // name is empty.
    static bool initialize(const std::string& applicationCode, const std::string& applicationName);
    static bool isApplicationCode(const std::string& code);
};

}  // namespace platform
