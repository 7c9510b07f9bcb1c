/*
 * Shortens a secret for log lines to at most its first six characters followed by a redaction
 * mark.
 */
#include "app/remote/SecretRedaction.h"

namespace velmora {

std::string redactedSecret(std::string_view secret) {
    constexpr size_t kShown = 6;
    constexpr size_t kMinimumToShow = 12;
    const std::string_view shown = secret.size() >= kMinimumToShow ? secret.substr(0, kShown) : std::string_view();
    return std::string(shown) + "\u2026(redacted)";
}

}  // namespace velmora
