#pragma once
// Writes the server's replies the way the service words them (plain-text 400 for bad input,
// JSON errors for the token endpoint, 401 and 409), and file bodies read in chunks. Every reply
// with a body is cut short while the dropMidBody switch is on. Any thread.
#include <string>

#include <httplib.h>

#include "tools/catalog-server/CatalogTree.h"
#include "tools/catalog-server/FaultInjector.h"

namespace catalogserver {

class Replies {
public:
    explicit Replies(const FaultInjector& faults) : faults_(faults) {}

    void send(httplib::Response& res, int status, const std::string& body, const std::string& type) const;
    // 400 "Error in call to API function \"<route>\": <text>".
    void badInput(httplib::Response& res, const std::string& route, const std::string& text) const;
    void tokenError(httplib::Response& res, const std::string& error, const std::string& description) const;
    void authError(httplib::Response& res, const std::string& tag) const;
    void lookupError(httplib::Response& res, LookupError error) const;
    // The file's bytes, read from disk as the client takes them (Range requests included).
    void file(httplib::Response& res, const CatalogFile& file, const std::string& type) const;

private:
    const FaultInjector& faults_;
};

}  // namespace catalogserver
