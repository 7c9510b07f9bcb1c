/*
 * Turns the JSON text of a settings file into PushSettings. It demands a publisher secret of at
 * least 16 characters, range-checks the optional integer keys and keeps the struct's defaults for
 * keys that are absent. loadPushSettings reads the whole file, hands the text to parsePushSettings
 * and puts the path in front of any reason. fail stores the reason only when a pointer is given
 * and returns false, so each check can end with it.
 */
#include "tools/push-service/PushSettings.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace pushservice {

namespace {

bool fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
    return false;
}

// An absent key succeeds and leaves `out` at its default. The bounds are tested on the long long
// value before narrowing to int, so 3000000000 is rejected instead of wrapping.
bool readInt(const nlohmann::json& object, const char* key, int low, int high, int& out, std::string* error) {
    if (!object.contains(key)) return true;
    const auto& value = object[key];
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        return fail(error, std::string("\"") + key + "\" must be an integer from " + std::to_string(low) + " to " +
                               std::to_string(high));
    out = value.get<int>();
    return true;
}

}  // namespace

std::optional<PushSettings> parsePushSettings(const std::string& text, std::string* error) {
    // With exceptions off, malformed text yields a discarded value that is not an object, so bad
    // JSON and a JSON array both fail here with the same reason.
    auto object = nlohmann::json::parse(text, nullptr, false);
    if (!object.is_object()) {
        fail(error, "settings are not a JSON object");
        return std::nullopt;
    }
    PushSettings settings;
    auto secret = object.find("publisherSecret");
    if (secret == object.end() || !secret->is_string() || secret->get<std::string>().size() < 16) {
        fail(error, "\"publisherSecret\" must be a string of at least 16 characters");
        return std::nullopt;
    }
    settings.publisherSecret = secret->get<std::string>();
    // The checks stop at the first bad key, so only that key's reason is reported and the partly
    // filled settings are dropped.
    if (!readInt(object, "maxQueuedPerDevice", 1, 100000, settings.maxQueuedPerDevice, error) ||
        !readInt(object, "queuedLifetimeSeconds", 1, 365 * 24 * 3600, settings.queuedLifetimeSeconds, error) ||
        !readInt(object, "keepAliveSeconds", 1, 3600, settings.keepAliveSeconds, error))
        return std::nullopt;
    if (object.contains("serviceUrl")) {
        if (!object["serviceUrl"].is_string()) {
            fail(error, "\"serviceUrl\" must be a string");
            return std::nullopt;
        }
        settings.serviceUrl = object["serviceUrl"].get<std::string>();
    }
    return settings;
}

std::optional<PushSettings> loadPushSettings(const std::filesystem::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(error, "cannot read " + path.string());
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string reason;
    auto settings = parsePushSettings(text.str(), &reason);
    // The reason is collected locally so the path can go in front of it; `error` is still left
    // alone when it is null.
    if (!settings) fail(error, path.string() + ": " + reason);
    return settings;
}

}  // namespace pushservice
