#pragma once
// Notification content, as handed to a notification service extension and back.
// NotificationContent is immutable to the extension; mutableCopy() gives the working copy
// (MutableNotificationContent). Sound, badge and user info are kept as the JSON values they
// arrived as, so that they pass through unchanged.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

using OrderedJson = nlohmann::ordered_json;

class NotificationContent {
public:
    virtual ~NotificationContent() = default;

    const std::string& title() const { return title_; }
    const std::string& subtitle() const { return subtitle_; }
    const std::string& body() const { return body_; }
    const OrderedJson& sound() const { return sound_; }        // null when absent
    const OrderedJson& badge() const { return badge_; }        // null when absent
    const OrderedJson& userInfo() const { return userInfo_; }  // an object, possibly empty

    // Always a MutableNotificationContent, as on the phone platform.
    virtual std::shared_ptr<NotificationContent> mutableCopy() const;

    // Reads the content members of a request's JSON; nothing when they have the wrong types.
    static std::optional<NotificationContent> fromJson(const OrderedJson& json);
    // Writes the members back; absent sound and badge stay absent.
    OrderedJson toJson() const;

protected:
    std::string title_, subtitle_, body_;
    OrderedJson sound_, badge_;
    OrderedJson userInfo_ = OrderedJson::object();
};

class MutableNotificationContent : public NotificationContent {
public:
    MutableNotificationContent() = default;
    explicit MutableNotificationContent(const NotificationContent& other) : NotificationContent(other) {}
    void setTitle(std::string title) { title_ = std::move(title); }
    void setSubtitle(std::string subtitle) { subtitle_ = std::move(subtitle); }
    void setBody(std::string body) { body_ = std::move(body); }
};

struct NotificationRequest {
    std::string identifier;
    std::shared_ptr<const NotificationContent> content;

    // {"identifier": "...", "title": "...", "subtitle": "...", "body": "...", "sound": ...,
    //  "badge": ..., "userInfo": {...}}; an error text when it is not such an object.
    static std::optional<NotificationRequest> fromJson(const OrderedJson& json, std::string* error = nullptr);
};

}  // namespace platform
