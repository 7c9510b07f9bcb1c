#pragma once
// The payload of a push in the phone's usual form: an "aps" dictionary with "alert"
// ({"title", "subtitle", "body"} or a plain string), "badge", "sound", "mutable-content" and
// "content-available", beside any custom keys of the publisher.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace pushservice {

// The largest payload accepted, serialised as compact JSON.
constexpr size_t maxPayloadBytes = 4096;

// Nothing when `payload` is well formed; otherwise the reason it is refused.
std::optional<std::string> payloadProblem(const nlohmann::json& payload);

struct AlertFields {
    std::string title;
    std::string subtitle;
    std::string body;
    std::optional<int> badge;
    std::string sound;
    bool mutableContent = false;
};

// {"aps": {"alert": {...}, ...}} with only the fields that are set.
nlohmann::json makePayload(const AlertFields& fields);

}  // namespace pushservice
