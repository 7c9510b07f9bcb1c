#pragma once
// Notification content, as handed to a notification service extension and back.
// NotificationContent is immutable to the extension; mutableCopy() gives the working copy
// (MutableNotificationContent). Only the title, subtitle and body are read as strings; every
// other member (sound, badge, user info, thread and category identifiers, anything else) is
// kept as the JSON text it arrived as, and so is a string the extension does not set, so that
// all of it passes through unchanged. Of a member that stands twice, the content models the
// last; the others pass through as often as they stand.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/JsonObjectStream.h"

namespace platform {

class NotificationContent {
public:
    NotificationContent() = default;
    NotificationContent(const NotificationContent&) = default;
    NotificationContent(NotificationContent&&) noexcept = default;
    NotificationContent& operator=(const NotificationContent&) = default;
    NotificationContent& operator=(NotificationContent&&) noexcept = default;
    virtual ~NotificationContent() = default;

    const std::string& title() const { return title_.value; }
    const std::string& subtitle() const { return subtitle_.value; }
    const std::string& body() const { return body_.value; }
    // As JSON text; empty when absent.
    const std::string& sound() const { return sound_; }
    const std::string& badge() const { return badge_; }
    // As JSON text: an object, "{}" when absent.
    const std::string& userInfo() const { return userInfo_; }
    // The members the content does not model, in the order they came.
    const std::vector<JsonMember>& otherMembers() const { return otherMembers_; }

    // Always a MutableNotificationContent, as on the phone platform.
    virtual std::shared_ptr<NotificationContent> mutableCopy() const;

    // Reads the content members of a request's top-level members ("identifier" is not one of
    // them); an error text when they have the wrong types.
    static std::optional<NotificationContent> fromMembers(std::vector<JsonMember> members,
                                                          std::string* error = nullptr);
    // The members as the text of a JSON object's inside: title, subtitle, body, sound and badge
    // when present, userInfo, then the other members.
    std::string jsonMembers() const;
    std::string toJson() const { return "{" + jsonMembers() + "}"; }

protected:
    // A string member: its value and, until the value is set, its JSON text as it came.
    struct Text {
        std::string value;
        std::string json;
        void set(std::string newValue) {
            value = std::move(newValue);
            json.clear();
        }
    };

    Text title_, subtitle_, body_;
    std::string sound_, badge_;
    std::string userInfo_ = "{}";
    std::vector<JsonMember> otherMembers_;
};

class MutableNotificationContent : public NotificationContent {
public:
    MutableNotificationContent() = default;
    explicit MutableNotificationContent(const NotificationContent& other) : NotificationContent(other) {}
    void setTitle(std::string title) { title_.set(std::move(title)); }
    void setSubtitle(std::string subtitle) { subtitle_.set(std::move(subtitle)); }
    void setBody(std::string body) { body_.set(std::move(body)); }
};

class NotificationRequest {
public:
    const std::string& identifier() const { return identifier_; }
    const std::shared_ptr<const NotificationContent>& content() const { return content_; }

    // {"identifier": "...", "title": "...", "subtitle": "...", "body": "...", "sound": ...,
    //  "badge": ..., "userInfo": {...}, ...}; an error text when it is not such an object.
    static std::optional<NotificationRequest> fromMembers(std::vector<JsonMember> members,
                                                          std::string* error = nullptr);
    static std::optional<NotificationRequest> parse(std::string_view json, std::string* error = nullptr);

    // One line of JSON: the request's identifier followed by the members of `delivered`.
    std::string deliveryJson(const NotificationContent& delivered) const;

private:
    std::string identifier_, identifierJson_;
    std::shared_ptr<const NotificationContent> content_;
};

}  // namespace platform
