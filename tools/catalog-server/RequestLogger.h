#pragma once
// The server's request log: one line per request (method, route, the Dropbox path it named,
// status), with access tokens and link secrets left out. The sink is set before the server
// starts; lines are written from the worker threads.
#include <functional>
#include <string>

#include <httplib.h>

namespace catalogserver {

class RequestLogger {
public:
    using Sink = std::function<void(const std::string& line)>;

    void setSink(Sink sink) { sink_ = std::move(sink); }

    // The Dropbox path the request being handled on this thread names; cleared by beginRequest.
    static void beginRequest();
    static void notePath(const std::string& path);

    void log(const httplib::Request& req, const httplib::Response& res) const;

private:
    Sink sink_;
};

}  // namespace catalogserver
