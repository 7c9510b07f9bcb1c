/*
 * Holds the OAuth state: authorization codes not yet redeemed, accepted refresh tokens, and issued
 * access tokens with their expiry on the ServerClock. Refresh tokens are derived from codes with
 * HMAC-SHA256 keyed by the app secret, so a given code and secret always yield the same token.
 * Access tokens are random. A mutex guards the sets and the map, while random generation and
 * format checks run outside it.
 */
#include "tools/catalog-server/TokenStore.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstdio>

#include <stdexcept>
#include <vector>

namespace catalogserver {

std::string randomToken(size_t length, const std::string& extra) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789" + extra;
    // Largest multiple of the alphabet size below 256, so every character is equally likely.
    const unsigned limit = 256 - 256 % alphabet.size();
    std::string token;
    token.reserve(length);
    // Twice the length plus 16 bytes usually gives enough accepted bytes in one draw; if not, the
    // outer loop draws again.
    std::vector<unsigned char> bytes(length * 2 + 16);
    while (token.size() < length) {
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
            throw std::runtime_error("no random bytes available");
        for (unsigned char byte : bytes) {
            if (byte < limit && token.size() < length) token.push_back(alphabet[byte % alphabet.size()]);
        }
    }
    return token;
}

TokenStore::TokenStore(const ServerSettings& settings, const ServerClock& clock)
    : clock_(clock),
      lifetimeSeconds_(settings.accessTokenLifetimeSeconds),
      appSecret_(settings.appSecret),
      unusedCodes_(settings.authorizationCodes.begin(), settings.authorizationCodes.end()),
      refreshTokens_(settings.refreshTokens.begin(), settings.refreshTokens.end()) {
    // Refresh tokens do not expire: the one issued for a code stays valid after a restart.
    for (const auto& code : settings.authorizationCodes)
        refreshTokens_.insert(refreshTokenForCode(settings.appSecret, code));
}

std::string TokenStore::refreshTokenForCode(const std::string& appSecret, const std::string& code) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const std::string message = "refresh-token:" + code;
    HMAC(EVP_sha256(), appSecret.data(), static_cast<int>(appSecret.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
    std::string token;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        // Each digest byte becomes two lowercase hex digits. SHA-256's 32 bytes give a
        // 64-character token that passes checkRefreshToken's character check.
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        token += hex;
    }
    return token;
}

std::optional<std::string> TokenStore::redeemCode(const std::string& code) {
    std::lock_guard lock(mutex_);
    // erase returns 0 for an unknown or already redeemed code, which makes each code single-use.
    if (unusedCodes_.erase(code) == 0) return std::nullopt;
    // Accepted since start-up (see the constructor).
    return refreshTokenForCode(appSecret_, code);
}

TokenStore::RefreshCheck TokenStore::checkRefreshToken(const std::string& refreshToken) const {
    // The format check runs before locking and separates malformed tokens from unknown ones.
    if (refreshToken.empty() || refreshToken.size() > 512) return RefreshCheck::malformed;
    for (char c : refreshToken) {
        bool valid = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!valid) return RefreshCheck::malformed;
    }
    std::lock_guard lock(mutex_);
    return refreshTokens_.count(refreshToken) ? RefreshCheck::accepted : RefreshCheck::invalid;
}

std::string TokenStore::issueAccessToken() {
    // The prefix plus 136 random characters gives 139 characters. Each issued token stays in the
    // map with its expiry.
    auto token = "sl." + randomToken(136, "-_");
    std::lock_guard lock(mutex_);
    accessTokens_[token] = clock_.now() + std::chrono::seconds(lifetimeSeconds_);
    return token;
}

TokenStore::AccessCheck TokenStore::checkAccessToken(const std::string& accessToken) const {
    std::lock_guard lock(mutex_);
    auto it = accessTokens_.find(accessToken);
    if (it == accessTokens_.end()) return AccessCheck::invalid;
    // At exactly the stored expiry time, the token already counts as expired.
    return clock_.now() >= it->second ? AccessCheck::expired : AccessCheck::valid;
}

void TokenStore::expireAll() {
    auto now = clock_.now();
    std::lock_guard lock(mutex_);
    // min keeps expiries that are already earlier. Tokens are expired rather than removed, so
    // later checks report expired, not invalid.
    for (auto& [token, expiry] : accessTokens_) expiry = std::min(expiry, now);
}

}  // namespace catalogserver
