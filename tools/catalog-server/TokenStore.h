#pragma once
// The OAuth state of the server: one-time authorization codes, accepted refresh tokens and
// issued access tokens with their expiry. Held in memory for the life of the process, except
// that the refresh token issued for a code is derived from the app secret and the code, so it
// stays valid when the server restarts, as refresh tokens do.
// Thread-safe (one mutex).
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "tools/catalog-server/ServerClock.h"
#include "tools/catalog-server/ServerSettings.h"

namespace catalogserver {

// Random text from a cryptographic source, drawn from [A-Za-z0-9] plus `extra`.
std::string randomToken(size_t length, const std::string& extra = "");

class TokenStore {
public:
    TokenStore(const ServerSettings& settings, const ServerClock& clock);

    // Consumes `code`; returns a newly issued refresh token, or nothing when the code is unknown
    // or was used already.
    std::optional<std::string> redeemCode(const std::string& code);

    enum class RefreshCheck { accepted, invalid, malformed };
    RefreshCheck checkRefreshToken(const std::string& refreshToken) const;

    std::string issueAccessToken();

    enum class AccessCheck { valid, invalid, expired };
    AccessCheck checkAccessToken(const std::string& accessToken) const;

    void expireAll();

    // The refresh token issued for `code`: 64 hex digits of HMAC-SHA256 keyed with the secret.
    static std::string refreshTokenForCode(const std::string& appSecret, const std::string& code);

private:
    const ServerClock& clock_;
    const int lifetimeSeconds_;
    const std::string appSecret_;
    mutable std::mutex mutex_;
    std::set<std::string> unusedCodes_;                           // GUARDED_BY(mutex_)
    std::set<std::string> refreshTokens_;                         // GUARDED_BY(mutex_)
    std::map<std::string, ServerClock::TimePoint> accessTokens_;  // GUARDED_BY(mutex_), expiry
};

}  // namespace catalogserver
