#pragma once
// The HTTP server of the catalog server: httplib's routing and replies, fed by a gate that reads
// each request whole before a worker sees it. httplib's listener accepts; the gate (one thread
// polling every waiting connection) reads the request under the size limits and deadlines of
// ConnectionLimits and answers 431, 413, 400 or 408 itself; a worker then runs the complete
// request and hands a kept-alive connection back to the gate. Slow or oversized clients
// therefore never hold a worker while they send.
//
// Threads: the gate thread and the workers start with the server and stop when its listener
// returns (after stop()); routes run on the workers.
#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "tools/catalog-server/ConnectionLimits.h"

namespace catalogserver {

class GatedServer : public httplib::Server {
public:
    // Told of each request the gate answered itself: its request line, if one arrived, and status.
    using RejectionLog = std::function<void(const std::string& method, const std::string& path, int status)>;

    GatedServer(const ConnectionLimits& limits, RejectionLog rejections);
    ~GatedServer() override;

private:
    struct Waiting;
    class TaskQueue;

    // Called by httplib's listener for each accepted socket: hands it to the gate.
    bool process_and_close_socket(socket_t socket) override;

    void adopt(int socket, std::string pending, size_t served);
    void gateLoop();
    // Reads what arrived; false when the connection is done with (closed here).
    bool readFrom(Waiting& waiting);
    // Frames what has arrived: hands a whole request to a worker, rejects one past the limits, or
    // moves the deadline along. False when the connection left the gate.
    bool advance(Waiting& waiting);
    void reject(Waiting& waiting, int status);
    void serve(int socket, std::string request, std::string rest, size_t served);
    void shutdownGate();

    const ConnectionLimits limits_;
    const RejectionLog rejections_;

    std::mutex mutex_;
    std::vector<Waiting> incoming_;  // GUARDED_BY(mutex_)
    bool stopping_ = false;          // GUARDED_BY(mutex_)
    int wakeFd_ = -1;                // eventfd
    std::thread gate_;
    std::unique_ptr<httplib::ThreadPool> workers_;
};

}  // namespace catalogserver
