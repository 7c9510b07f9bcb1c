/*
 * Validates and builds push payloads. payloadProblem walks the "aps" object and returns the first
 * problem it finds, or nothing. makePayload assembles a payload from AlertFields and leaves out
 * every field that is empty or unset.
 */
#include "tools/push-service/PushPayload.h"

namespace pushservice {

namespace {

// True only for the integers 0 and 1. Values such as true, 1.0 and "1" are refused, because none
// of them is a JSON integer.
bool isFlag(const nlohmann::json& value) {
    return value.is_number_integer() && (value.get<long long>() == 0 || value.get<long long>() == 1);
}

}  // namespace

std::optional<std::string> payloadProblem(const nlohmann::json& payload) {
    if (!payload.is_object()) return "payload must be a JSON object";
    auto aps = payload.find("aps");
    if (aps == payload.end() || !aps->is_object()) return "payload needs an \"aps\" object";
    // Set by each field that shows something or wakes the app. A payload with none of them is
    // refused.
    bool shows = false;
    if (auto alert = aps->find("alert"); alert != aps->end()) {
        if (alert->is_object()) {
            for (const auto& [key, value] : alert->items()) {
                // Only these three keys are type-checked; any other key inside an alert object
                // passes as any JSON type.
                if ((key == "title" || key == "subtitle" || key == "body") && !value.is_string())
                    return "\"aps.alert." + key + "\" must be a string";
            }
        } else if (!alert->is_string()) {
            return "\"aps.alert\" must be an object or a string";
        }
        shows = true;
    }
    if (auto badge = aps->find("badge"); badge != aps->end()) {
        // Accepts 0 to 99999, so -1, 100000 and 2.5 are refused.
        if (!badge->is_number_integer() || badge->get<long long>() < 0 || badge->get<long long>() > 99999)
            return "\"aps.badge\" must be a non-negative integer";
        shows = true;
    }
    if (auto sound = aps->find("sound"); sound != aps->end()) {
        if (!sound->is_string()) return "\"aps.sound\" must be a string";
        shows = true;
    }
    if (auto flag = aps->find("mutable-content"); flag != aps->end() && !isFlag(*flag))
        return "\"aps.mutable-content\" must be 0 or 1";
    if (auto flag = aps->find("content-available"); flag != aps->end()) {
        if (!isFlag(*flag)) return "\"aps.content-available\" must be 0 or 1";
        // A content-available of 0 passes the check but does not count toward shows; only 1 does.
        shows = shows || flag->get<int>() == 1;
    }
    if (!shows) return "\"aps\" needs an alert, a badge, a sound or content-available";
    // Size is checked last, on the compact dump including custom keys, so a malformed payload
    // reports its shape problem first.
    if (payload.dump().size() > maxPayloadBytes)
        return "payload is larger than " + std::to_string(maxPayloadBytes) + " bytes";
    return std::nullopt;
}

nlohmann::json makePayload(const AlertFields& fields) {
    nlohmann::json alert = nlohmann::json::object();
    if (!fields.title.empty()) alert["title"] = fields.title;
    if (!fields.subtitle.empty()) alert["subtitle"] = fields.subtitle;
    if (!fields.body.empty()) alert["body"] = fields.body;
    nlohmann::json aps = nlohmann::json::object();
    // An alert with no title, subtitle or body is left out. An all-empty AlertFields therefore
    // gives {"aps": {}}, which payloadProblem refuses. So does a payload with only mutableContent
    // set, since mutable-content does not set shows.
    if (!alert.empty()) aps["alert"] = alert;
    // A badge of 0 is still written, because only an unset optional is skipped.
    if (fields.badge) aps["badge"] = *fields.badge;
    if (!fields.sound.empty()) aps["sound"] = fields.sound;
    if (fields.mutableContent) aps["mutable-content"] = 1;
    return {{"aps", aps}};
}

}  // namespace pushservice
