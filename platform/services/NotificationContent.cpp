/*
 * Turns a request's top-level members into typed content and writes them back as JSON text.
 * NotificationRequest::parse reads one object with parseJsonObject.
 * NotificationRequest::fromMembers takes out "identifier", and NotificationContent::fromMembers
 * checks the modelled members' types and keeps the rest in order. Strings keep the text they
 * arrived as until the extension sets them, so jsonMembers re-encodes only changed values.
 * deliveryJson wraps the identifier and a content's members into one object.
 */
#include "platform/services/NotificationContent.h"

#include <nlohmann/json.hpp>

namespace platform {
namespace {

using Json = nlohmann::json;

// Member texts come from the JSON reader, so their first byte tells their type.
bool isNull(const std::string& json) { return json == "null"; }
bool isString(const std::string& json) { return json.starts_with('"'); }
bool isObject(const std::string& json) { return json.starts_with('{'); }
// A JSON number can only start with '-' or a digit, so "-1" and "0.5" pass, while "true" and
// "\"3\"" fail.
bool isNumber(const std::string& json) {
    return !json.empty() && (json.front() == '-' || (json.front() >= '0' && json.front() <= '9'));
}

// The value of a JSON string's text (which the reader has already checked).
std::string stringValue(const std::string& json) {
    // With exceptions off, a parse failure yields a discarded value rather than throwing, so
    // anything that is not a string comes back as an empty string.
    const Json value = Json::parse(json, nullptr, /*allow_exceptions=*/false);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string stringJson(const std::string& value) {
    // Compact output with non-ASCII kept as UTF-8; invalid UTF-8 is replaced by U+FFFD instead of
    // throwing.
    return Json(value).dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

void appendMember(std::string& out, const std::string& name, const std::string& json) {
    // Only the first member goes without a leading comma, e.g. "title":"A" then ,"body":"B".
    if (!out.empty()) out += ',';
    out += stringJson(name);
    out += ':';
    out += json;
}

}  // namespace

std::shared_ptr<NotificationContent> NotificationContent::mutableCopy() const {
    return std::make_shared<MutableNotificationContent>(*this);
}

std::optional<NotificationContent> NotificationContent::fromMembers(std::vector<JsonMember> members,
                                                                    std::string* error) {
    NotificationContent content;
    // Null is accepted and leaves the Text as it was. A string keeps both its decoded value and
    // its exact text, so an unchanged value can be written back byte for byte.
    auto text = [](const std::string& json, Text& out) {
        if (isNull(json)) return true;
        if (!isString(json)) return false;
        out.value = stringValue(json);
        out.json = json;
        return true;
    };
    bool ok = true;
    for (auto& member : members) {
        const std::string& name = member.name;
        std::string& json = member.json;
        // Each modelled name overwrites its field, so of a repeated name the last one counts. A
        // null sound or badge becomes empty, which jsonMembers treats as absent.
        if (name == "title")
            ok = text(json, content.title_);
        else if (name == "subtitle")
            ok = text(json, content.subtitle_);
        else if (name == "body")
            ok = text(json, content.body_);
        else if (name == "sound")
            content.sound_ = isNull(json) ? std::string() : std::move(json);
        else if (name == "badge") {
            ok = isNull(json) || isNumber(json);
            content.badge_ = isNull(json) ? std::string() : std::move(json);
        } else if (name == "userInfo") {
            // Null user info falls back to the empty object, so userInfo_ always holds object
            // text.
            ok = isNull(json) || isObject(json);
            content.userInfo_ = isNull(json) ? std::string("{}") : std::move(json);
        } else {
            content.otherMembers_.push_back(std::move(member));
        }
        // The first wrongly typed member ends the read, with one shared error text for every type
        // fault.
        if (!ok) {
            if (error)
                *error =
                    "\"title\", \"subtitle\" and \"body\" must be strings, \"badge\" a number and \"userInfo\" an "
                    "object";
            return std::nullopt;
        }
    }
    return content;
}

std::string NotificationContent::jsonMembers() const {
    std::string out;
    // An empty text means the value was set by the extension or never arrived, so the value is
    // encoded afresh. A missing title is therefore written as "".
    auto text = [](const Text& t) { return t.json.empty() ? stringJson(t.value) : t.json; };
    appendMember(out, "title", text(title_));
    appendMember(out, "subtitle", text(subtitle_));
    appendMember(out, "body", text(body_));
    if (!sound_.empty()) appendMember(out, "sound", sound_);
    if (!badge_.empty()) appendMember(out, "badge", badge_);
    appendMember(out, "userInfo", userInfo_);
    for (const auto& member : otherMembers_) appendMember(out, member.name, member.json);
    return out;
}

std::optional<NotificationRequest> NotificationRequest::fromMembers(std::vector<JsonMember> members,
                                                                    std::string* error) {
    NotificationRequest request;
    for (auto& member : members) {
        // Of several identifiers the last one is kept; a non-string one fails the whole request.
        if (member.name != "identifier") continue;
        if (!isString(member.json)) {
            if (error) *error = "\"identifier\" must be a string";
            return std::nullopt;
        }
        request.identifier_ = stringValue(member.json);
        request.identifierJson_ = std::move(member.json);
    }
    // All identifier members are removed so the content does not keep them among its other
    // members.
    std::erase_if(members, [](const JsonMember& member) { return member.name == "identifier"; });
    auto content = NotificationContent::fromMembers(std::move(members), error);
    if (!content) return std::nullopt;
    request.content_ = std::make_shared<const NotificationContent>(std::move(*content));
    return request;
}

std::optional<NotificationRequest> NotificationRequest::parse(std::string_view json, std::string* error) {
    auto object = parseJsonObject(json);
    if (!object.ok()) {
        if (error) *error = object.error;
        return std::nullopt;
    }
    return fromMembers(std::move(object.members), error);
}

std::string NotificationRequest::deliveryJson(const NotificationContent& delivered) const {
    std::string out = "{\"identifier\":";
    // Without an identifier its empty value is encoded, giving {"identifier":"",...}.
    out += identifierJson_.empty() ? stringJson(identifier_) : identifierJson_;
    out += ',';
    out += delivered.jsonMembers();
    out += '}';
    return out;
}

}  // namespace platform
