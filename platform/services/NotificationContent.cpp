#include "platform/services/NotificationContent.h"

namespace platform {

std::shared_ptr<NotificationContent> NotificationContent::mutableCopy() const {
    return std::make_shared<MutableNotificationContent>(*this);
}

std::optional<NotificationContent> NotificationContent::fromJson(const OrderedJson& json) {
    if (!json.is_object()) return std::nullopt;
    NotificationContent content;
    auto text = [&](const char* key, std::string& out) {
        auto it = json.find(key);
        if (it == json.end() || it->is_null()) return true;
        if (!it->is_string()) return false;
        out = it->get<std::string>();
        return true;
    };
    if (!text("title", content.title_) || !text("subtitle", content.subtitle_) || !text("body", content.body_))
        return std::nullopt;
    if (auto it = json.find("sound"); it != json.end()) content.sound_ = *it;
    if (auto it = json.find("badge"); it != json.end()) {
        if (!it->is_null() && !it->is_number()) return std::nullopt;
        content.badge_ = *it;
    }
    if (auto it = json.find("userInfo"); it != json.end() && !it->is_null()) {
        if (!it->is_object()) return std::nullopt;
        content.userInfo_ = *it;
    }
    return content;
}

OrderedJson NotificationContent::toJson() const {
    OrderedJson out = OrderedJson::object();
    out["title"] = title_;
    out["subtitle"] = subtitle_;
    out["body"] = body_;
    if (!sound_.is_null()) out["sound"] = sound_;
    if (!badge_.is_null()) out["badge"] = badge_;
    out["userInfo"] = userInfo_;
    return out;
}

std::optional<NotificationRequest> NotificationRequest::fromJson(const OrderedJson& json, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<NotificationRequest> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (!json.is_object()) return fail("a notification request must be a JSON object");
    std::string identifier;
    if (auto it = json.find("identifier"); it != json.end()) {
        if (!it->is_string()) return fail("\"identifier\" must be a string");
        identifier = it->get<std::string>();
    }
    auto content = NotificationContent::fromJson(json);
    if (!content)
        return fail("\"title\", \"subtitle\" and \"body\" must be strings, \"badge\" a number and \"userInfo\" an object");
    return NotificationRequest{std::move(identifier), std::make_shared<const NotificationContent>(std::move(*content))};
}

}  // namespace platform
