/*
 * Serves file content from the catalog tree through two OAuth-checked API routes and one route
 * keyed by a link id. Download and get_temporary_link each check the Content-Type and build an
 * Argument. resolve then parses it, logs the path, looks the file up and checks any requested rev
 * before either route writes its reply. get_temporary_link stores a random id in links_, and the
 * /temp/ route later finds that entry, checks its expiry and reads the file from the tree again.
 */
#include "tools/catalog-server/FileRoutes.h"

#include <chrono>

#include "tools/catalog-server/ApiWire.h"
#include "tools/catalog-server/RequestLogger.h"
#include "tools/catalog-server/TokenStore.h"

namespace catalogserver {

std::optional<FileRoutes::ResolvedFile> FileRoutes::resolve(const std::string& route, const Argument& argument,
                                                            httplib::Response& res) const {
    PathArgument parsed;
    std::string error;
    if (!parsePathArgument(argument.text, argument.source, argument.headerSafe, argument.allowedMembers, parsed,
                           error)) {
        replies_.badInput(res, route, error);
        return std::nullopt;
    }
    RequestLogger::notePath(parsed.path);
    ResolvedFile resolved;
    auto lookup = tree_.lookup(parsed.path, resolved.file);
    if (lookup != LookupError::none) {
        replies_.lookupError(res, lookup);
        return std::nullopt;
    }
    auto metadata = tree_.metadata(resolved.file);
    // Missing metadata and a rev that differs from the current one both answer as not found, so
    // asking for an older revision fails rather than serving the current bytes.
    if (!metadata || (!parsed.rev.empty() && parsed.rev != (*metadata)["rev"].get<std::string>())) {
        replies_.lookupError(res, LookupError::notFound);
        return std::nullopt;
    }
    resolved.metadata = std::move(*metadata);
    return resolved;
}

void FileRoutes::handleDownload(const httplib::Request& req, const std::string&, httplib::Response& res) {
    const std::string route = "files/download";
    if (!oauth_.authorize(req, res, route)) return;
    auto contentType = req.get_header_value("Content-Type");
    // Only POST is held to this list of types, and an empty Content-Type passes.
    if (req.method == "POST" && !contentType.empty() && contentType != "application/octet-stream" &&
        contentType != "text/plain; charset=dropbox-cors-hack") {
        replies_.badInput(
            res, route,
            "Bad HTTP \"Content-Type\" header: \"" + contentType +
                "\".  Expecting one of \"application/octet-stream\", \"text/plain; charset=dropbox-cors-hack\".");
        return;
    }
    Argument argument;
    argument.allowedMembers = {"path", "rev"};
    // When both the header and the URL parameter are given, the header wins, and only the header
    // source sets headerSafe.
    if (req.has_header("Dropbox-API-Arg")) {
        argument.text = req.get_header_value("Dropbox-API-Arg");
        argument.source = "HTTP header \"Dropbox-API-Arg\"";
        argument.headerSafe = true;
    } else if (req.has_param("arg")) {
        argument.text = req.get_param_value("arg");
        argument.source = "URL parameter \"arg\"";
    } else {
        replies_.badInput(res, route, "Must provide HTTP header \"Dropbox-API-Arg\" or URL parameter \"arg\".");
        return;
    }
    auto resolved = resolve(route, argument, res);
    if (!resolved) return;
    // A weak ETag of the revision: rev abc gives W/"abc". If-None-Match matches in weak form, in
    // strong form (the tag without W/, "abc"), or as *, and then a 304 goes out with no body.
    auto etag = "W/\"" + resolved->metadata["rev"].get<std::string>() + "\"";
    res.set_header("Dropbox-API-Result", resolved->metadata.dump(-1, ' ', true));
    res.set_header("ETag", etag);
    auto ifNoneMatch = req.get_header_value("If-None-Match");
    if (!ifNoneMatch.empty() && (ifNoneMatch == etag || ifNoneMatch == etag.substr(2) || ifNoneMatch == "*")) {
        res.status = 304;
        return;
    }
    replies_.file(res, resolved->file, "application/octet-stream");
}

void FileRoutes::handleTemporaryLink(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    const std::string route = "files/get_temporary_link";
    if (!oauth_.authorize(req, res, route)) return;
    auto contentType = req.get_header_value("Content-Type");
    // Unlike download, an empty Content-Type is rejected here, because the argument is the JSON
    // body.
    if (contentType != "application/json" && contentType != "application/json; charset=utf-8" &&
        contentType != "text/plain; charset=dropbox-cors-hack") {
        replies_.badInput(res, route,
                          "Bad HTTP \"Content-Type\" header: \"" + contentType +
                              "\".  Expecting one of \"application/json\", \"application/json; charset=utf-8\", "
                              "\"text/plain; charset=dropbox-cors-hack\".");
        return;
    }
    auto resolved = resolve(route, {body, "request body", false, {"path"}}, res);
    if (!resolved) return;
    nlohmann::ordered_json reply;
    reply["metadata"] = resolved->metadata;
    reply["link"] = linkBase_() + "/temp/" + addLink(resolved->file);
    replies_.send(res, 200, reply.dump(), jsonType);
}

void FileRoutes::handleLinkFetch(const httplib::Request& req, const std::string&, httplib::Response& res) {
    // There is no OAuth step on this route; the id from the first capture group of the route alone
    // picks the entry.
    auto entry = findLink(req.matches[1].str());
    if (!entry) {
        replies_.send(res, 404, "Not Found", textType);
        return;
    }
    RequestLogger::notePath(entry->file.pathDisplay);
    // Expired links answer 410 until a later addLink prunes them, and after that they answer 404
    // like unknown ids.
    if (clock_.now() >= entry->expiry) {
        replies_.send(res, 410, "Gone", textType);
        return;
    }
    CatalogFile current;
    // The file is looked up again by its lower-case path, so a file removed since the link was
    // made answers 404 and a changed file serves its current content.
    if (tree_.lookup(entry->file.pathLower, current) != LookupError::none) {
        replies_.send(res, 404, "Not Found", textType);
        return;
    }
    replies_.file(res, current, mimeType(current.name));
}

std::string FileRoutes::addLink(const CatalogFile& file) {
    auto id = randomToken(32);
    auto now = clock_.now();
    std::lock_guard lock(linksMutex_);
    // Pruning happens only when a link is added: an entry stays until a day past its expiry, so an
    // expiry of 10:00 is dropped by the first addLink after 10:00 the next day.
    std::erase_if(links_, [now](const auto& entry) { return entry.second.expiry + std::chrono::hours(24) < now; });
    links_[id] = {file, now + std::chrono::seconds(settings_.linkLifetimeSeconds)};
    return id;
}

std::optional<FileRoutes::LinkEntry> FileRoutes::findLink(const std::string& id) {
    std::lock_guard lock(linksMutex_);
    auto it = links_.find(id);
    if (it == links_.end()) return std::nullopt;
    return it->second;
}

}  // namespace catalogserver
