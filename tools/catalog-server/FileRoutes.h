#pragma once
// The file routes: "files/download", "files/get_temporary_link" and the /temp/<id> route that
// serves the temporary links, over the catalog tree. Both API routes resolve their Dropbox path
// in one place. Temporary links live in memory until a day after they expire. Any thread.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tools/catalog-server/CatalogTree.h"
#include "tools/catalog-server/OAuthRoutes.h"
#include "tools/catalog-server/Replies.h"
#include "tools/catalog-server/ServerClock.h"
#include "tools/catalog-server/ServerSettings.h"

namespace catalogserver {

class FileRoutes {
public:
    // `linkBase` gives the "http://host:port" that temporary links start with.
    FileRoutes(const ServerSettings& settings, const CatalogTree& tree, const ServerClock& clock, OAuthRoutes& oauth,
               const Replies& replies, std::function<std::string()> linkBase)
        : settings_(settings),
          tree_(tree),
          clock_(clock),
          oauth_(oauth),
          replies_(replies),
          linkBase_(std::move(linkBase)) {}

    void handleDownload(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void handleTemporaryLink(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void handleLinkFetch(const httplib::Request& req, const std::string& body, httplib::Response& res);

private:
    struct Argument {
        std::string text;
        std::string source;  // where it came from, for the error text
        bool headerSafe = false;
        std::vector<std::string> allowedMembers;
    };
    struct ResolvedFile {
        CatalogFile file;
        nlohmann::ordered_json metadata;
    };
    // Parses the argument and finds the file it names (with the revision it asks for). On
    // failure the route's 400 or 409 reply is written and nothing returned.
    std::optional<ResolvedFile> resolve(const std::string& route, const Argument& argument,
                                        httplib::Response& res) const;

    struct LinkEntry {
        CatalogFile file;
        ServerClock::TimePoint expiry;
    };
    std::string addLink(const CatalogFile& file);
    std::optional<LinkEntry> findLink(const std::string& id);

    const ServerSettings& settings_;
    const CatalogTree& tree_;
    const ServerClock& clock_;
    OAuthRoutes& oauth_;
    const Replies& replies_;
    const std::function<std::string()> linkBase_;

    std::mutex linksMutex_;
    std::map<std::string, LinkEntry> links_;  // GUARDED_BY(linksMutex_)
};

}  // namespace catalogserver
