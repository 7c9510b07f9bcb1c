/*
 * Implements the token endpoint and the bearer check that API routes run first. authorize takes
 * the token from the Authorization header or the authorization parameter, and asks the TokenStore
 * whether it is valid or expired. handleToken gathers the grant and the client credentials and
 * checks the credentials against the settings. It then exchanges an authorization code or a
 * refresh token for a new access token. Each failing path writes its own reply through Replies
 * before returning, so a caller of authorize only has to stop on false.
 */
#include "tools/catalog-server/OAuthRoutes.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"
#include "tools/catalog-server/ApiWire.h"

namespace catalogserver {

using ordered_json = nlohmann::ordered_json;

bool OAuthRoutes::authorize(const httplib::Request& req, httplib::Response& res, const std::string& route) {
    std::string value = req.get_header_value("Authorization");
    // The URL parameter is read only when the header is absent or empty, so a non-empty header
    // takes precedence.
    if (value.empty() && req.has_param("authorization")) value = req.get_param_value("authorization");
    if (value.empty()) {
        replies_.badInput(res, route, "Must provide HTTP header \"Authorization\" or URL parameter \"authorization\".");
        return false;
    }
    // The prefix match is case-sensitive. A value of exactly "Bearer " (7 characters) carries no
    // token and is rejected here. Example: "Bearer abc" passes, and substr(7) yields "abc".
    if (value.rfind("Bearer ", 0) != 0 || value.size() == 7) {
        replies_.badInput(res, route,
                          "Invalid authorization value in HTTP header \"Authorization\". Expecting \"Bearer "
                          "<oauth2-access-token>\".");
        return false;
    }
    switch (tokens_.checkAccessToken(value.substr(7))) {
    case TokenStore::AccessCheck::valid: return true;
    case TokenStore::AccessCheck::expired: replies_.authError(res, "expired_access_token"); return false;
    // invalid leaves the switch and reaches the 401 invalid_access_token reply below, as would any
    // value the switch does not list.
    case TokenStore::AccessCheck::invalid: break;
    }
    replies_.authError(res, "invalid_access_token");
    return false;
}

void OAuthRoutes::handleToken(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    // The grant and the client credentials come as form fields, in the query string, or both.
    auto form = parseForm(body);
    // Query parameters are merged into the parsed form so that field() finds a name in either
    // place.
    for (const auto& [name, value] : req.params) form.emplace(name, value);
    auto field = [&form](const std::string& name) {
        auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    std::string key;
    std::string secret;
    bool hasCredentials = false;
    auto authorization = req.get_header_value("Authorization");
    // HTTP Basic is checked before client_id. A decoded pair with no colon becomes the key, with
    // an empty secret. A header that fails to decode leaves both empty, but it still counts as
    // credentials and is compared below.
    if (authorization.rfind("Basic ", 0) == 0) {
        if (auto decoded = platform::base64Decode(authorization.substr(6))) {
            std::string pair(decoded->begin(), decoded->end());
            auto colon = pair.find(':');
            key = pair.substr(0, colon);
            secret = colon == std::string::npos ? std::string() : pair.substr(colon + 1);
        }
        hasCredentials = true;
    } else if (form.count("client_id")) {
        key = field("client_id");
        secret = field("client_secret");
        hasCredentials = true;
    }
    if (!hasCredentials) {
        replies_.tokenError(res, "invalid_request", "No auth function available for given request");
        return;
    }
    // Credentials are checked before grant_type, so a request with wrong credentials gets
    // invalid_client whatever grant it names.
    if (key != settings_.appKey || secret != settings_.appSecret) {
        replies_.tokenError(res, "invalid_client: Invalid client_id or client_secret",
                            "Invalid client_id or client_secret");
        return;
    }

    auto grant = field("grant_type");
    // ordered_json keeps insertion order, so the reply's members appear in the order they are
    // assigned below.
    ordered_json reply;
    if (grant == "authorization_code") {
        // Any redirect_uri field, whatever its value, is answered with redirect_uri mismatch.
        if (form.count("redirect_uri")) {
            replies_.tokenError(res, "invalid_grant", "redirect_uri mismatch");
            return;
        }
        // redeemCode consumes the code, so a second exchange of the same code gets the
        // invalid_grant reply below.
        auto refreshToken = tokens_.redeemCode(field("code"));
        if (!refreshToken) {
            replies_.tokenError(res, "invalid_grant", "code doesn't exist or has expired");
            return;
        }
        reply["access_token"] = tokens_.issueAccessToken();
        reply["token_type"] = "bearer";
        reply["expires_in"] = settings_.accessTokenLifetimeSeconds;
        reply["refresh_token"] = *refreshToken;
        reply["scope"] = settings_.scope;
        reply["uid"] = settings_.uid;
        reply["account_id"] = settings_.accountId;
    } else if (grant == "refresh_token") {
        switch (tokens_.checkRefreshToken(field("refresh_token"))) {
        case TokenStore::RefreshCheck::malformed:
            replies_.tokenError(res, "invalid_grant", "refresh token is malformed");
            return;
        case TokenStore::RefreshCheck::invalid:
            replies_.tokenError(res, "invalid_grant", "refresh token is invalid or revoked");
            return;
        case TokenStore::RefreshCheck::accepted: break;
        }
        // A refresh grant returns only a new access token; refresh_token, uid and account_id are
        // not sent again.
        reply["access_token"] = tokens_.issueAccessToken();
        reply["token_type"] = "bearer";
        reply["expires_in"] = settings_.accessTokenLifetimeSeconds;
        reply["scope"] = settings_.scope;
    } else if (grant.empty()) {
        replies_.tokenError(res, "invalid_request", "No grant type provided");
        return;
    } else {
        replies_.tokenError(res, "unsupported_grant_type", "grant_type is not supported");
        return;
    }
    replies_.send(res, 200, reply.dump(), jsonType);
}

}  // namespace catalogserver
