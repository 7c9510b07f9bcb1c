#include "tools/catalog-server/RequestLogger.h"

namespace catalogserver {

namespace {

// Set by the route and read by the logger, both on the worker thread that serves the request.
std::string& loggedPath() {
    thread_local std::string path;
    return path;
}

}  // namespace

void RequestLogger::beginRequest() { loggedPath().clear(); }

void RequestLogger::notePath(const std::string& path) { loggedPath() = path; }

void RequestLogger::log(const httplib::Request& req, const httplib::Response& res) const {
    if (!sink_) return;
    std::string route = req.path;
    if (route.rfind("/temp/", 0) == 0) route = "/temp/" + route.substr(6, 4) + "…";  // the rest of a link is its secret
    const auto& detail = loggedPath();
    sink_(req.method + " " + route + (detail.empty() ? "" : " " + detail) + " -> " + std::to_string(res.status));
}

}  // namespace catalogserver
