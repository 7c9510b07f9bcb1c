#pragma once
// Settings of the local push and attribution service: the publisher secret that the send and
// query endpoints demand, and the bounds of the queue kept for devices that are not connected.
#include <filesystem>
#include <optional>
#include <string>

namespace pushservice {

struct PushSettings {
    // Sent as "Authorization: Bearer <secret>" by publishers; never built into the code.
    std::string publisherSecret;
    // Pushes kept per device while it is away; the oldest go first when more arrive.
    int maxQueuedPerDevice = 100;
    // How long a kept push waits for its device before it is dropped.
    int queuedLifetimeSeconds = 7 * 24 * 3600;
    // An open stream gets a comment line this often, so a dead connection is noticed.
    int keepAliveSeconds = 15;
    // Where `send` and `events` find the service when no --url or --port is given.
    std::string serviceUrl = "http://127.0.0.1:8470";
};

// Reads a settings file: a JSON object with "publisherSecret" (required, at least 16
// characters) and optionally "maxQueuedPerDevice", "queuedLifetimeSeconds", "keepAliveSeconds",
// "serviceUrl". On failure returns nothing and, when `error` is given, a one-line reason.
std::optional<PushSettings> loadPushSettings(const std::filesystem::path& path, std::string* error = nullptr);
std::optional<PushSettings> parsePushSettings(const std::string& json, std::string* error = nullptr);

}  // namespace pushservice
