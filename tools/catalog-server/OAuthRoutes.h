#pragma once
// The OAuth side of the server: the token endpoint (both grants; grant and client credentials
// in a form body or the query string, credentials also as HTTP Basic) and the bearer check of the API routes. State
// lives in the TokenStore. Any thread.
#include <string>

#include <httplib.h>

#include "tools/catalog-server/Replies.h"
#include "tools/catalog-server/ServerSettings.h"
#include "tools/catalog-server/TokenStore.h"

namespace catalogserver {

class OAuthRoutes {
public:
    OAuthRoutes(const ServerSettings& settings, TokenStore& tokens, const Replies& replies)
        : settings_(settings), tokens_(tokens), replies_(replies) {}

    // POST /oauth2/token.
    void handleToken(const httplib::Request& req, const std::string& body, httplib::Response& res);

    // True when the request carries a valid access token; otherwise the 400 or 401 reply of
    // `route` is written and false returned.
    bool authorize(const httplib::Request& req, httplib::Response& res, const std::string& route);

private:
    const ServerSettings& settings_;
    TokenStore& tokens_;
    const Replies& replies_;
};

}  // namespace catalogserver
