/*
 * Reads the Dropbox settings from JSON into RemoteContentSettings, checking each field's presence
 * and type and the archive ceiling's range. load reads a file whole, hands its text to parse and
 * prefixes any reason with the file's path; resolve picks the file and forwards to load. Every
 * failure returns nothing and, when the caller passes a string, leaves a one-line reason in it.
 */
#include "app/remote/RemoteContentSettings.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "platform/foundation/Paths.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// This lets each check report and bail in one statement; a null `error` simply discards the
// reason.
bool fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

}  // namespace

std::optional<RemoteContentSettings> RemoteContentSettings::parse(const std::string& json, std::string* error) {
    // With exceptions off, malformed text yields a discarded value, which is not an object, so it
    // fails the check below.
    auto object = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (!object.is_object()) {
        fail(error, "not a JSON object");
        return std::nullopt;
    }
    RemoteContentSettings s;
    struct Field {
        const char* key;
        std::string* target;
        bool required;
    };
    // The first missing or mistyped key in this order is the one reported. Optional keys that are
    // absent keep the struct's defaults.
    const Field fields[] = {
        {"appKey", &s.appKey, true},
        {"appSecret", &s.appSecret, true},
        {"authorizationCode", &s.authorizationCode, true},
        {"fallbackRefreshToken", &s.fallbackRefreshToken, true},
        {"tokenEndpoint", &s.tokenEndpoint, false},
        {"apiHost", &s.apiHost, false},
        {"contentHost", &s.contentHost, false},
    };
    for (const Field& f : fields) {
        auto it = object.find(f.key);
        if (it == object.end()) {
            if (!f.required) continue;
            fail(error, std::string("\"") + f.key + "\" is missing");
            return std::nullopt;
        }
        if (!it->is_string()) {
            fail(error, std::string("\"") + f.key + "\" is not a string");
            return std::nullopt;
        }
        *f.target = it->get<std::string>();
    }
    if (auto it = object.find("maximumArchiveMegabytes"); it != object.end()) {
        // Negative, fractional, zero and too-large values all fail; a float such as 512.0 is not
        // an unsigned number in nlohmann::json, so it fails too.
        if (!it->is_number_unsigned() || it->get<std::uint64_t>() < 1 ||
            it->get<std::uint64_t>() > kMaximumArchiveMegabytes) {
            fail(error, "\"maximumArchiveMegabytes\" is not a whole number from 1 to " +
                            std::to_string(kMaximumArchiveMegabytes));
            return std::nullopt;
        }
        // Megabytes become bytes through a shift by 20: 512 becomes 536870912. The cap of 2^20
        // megabytes keeps the result at most 2^40.
        s.maximumArchiveBytes = static_cast<std::size_t>(it->get<std::uint64_t>()) << 20;
    }
    return s;
}

std::optional<RemoteContentSettings> RemoteContentSettings::load(const fs::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        fail(error, file.string() + ": cannot be read");
        return std::nullopt;
    }
    std::stringstream text;
    // The whole file is read in binary mode, so parse receives its text unaltered.
    text << in.rdbuf();
    std::string reason;
    auto settings = parse(text.str(), &reason);
    if (!settings) fail(error, file.string() + ": " + reason);
    return settings;
}

fs::path RemoteContentSettings::userFile() { return platform::userSettingsFile(); }

fs::path RemoteContentSettings::demoFile() { return platform::demoSettingsFile(); }

std::optional<RemoteContentSettings> RemoteContentSettings::resolve(const std::optional<fs::path>& explicitFile,
                                                                    std::string* error, fs::path* chosen) {
    const fs::path file = explicitFile ? *explicitFile : platform::appSettingsFile();
    // `chosen` is filled before loading, so it names the file even when loading fails.
    if (chosen) *chosen = file;
    return load(file, error);
}

}  // namespace velmora
