#pragma once
// How much one client may hold of the catalog server: sizes of a request and how long it may take
// to arrive, and the workers that handle requests once they have arrived whole.
#include <chrono>
#include <cstddef>

#include "tools/catalog-server/RequestFraming.h"

namespace catalogserver {

struct ConnectionLimits {
    RequestLimits request;
    // From a request's first byte to its blank line (408 past it).
    std::chrono::milliseconds headerTimeout{10'000};
    // From the blank line to the body's last byte (408 past it).
    std::chrono::milliseconds bodyTimeout{30'000};
    // A connection that sends nothing, new or kept alive, is closed after this.
    std::chrono::milliseconds idleTimeout{5'000};
    // Each write of a reply must make progress within this.
    std::chrono::milliseconds writeTimeout{30'000};
    size_t keepAliveMaxCount = 100;
    // Workers handle whole requests only, so a slow client never holds one while it sends.
    size_t workerThreads = 96;
};

}  // namespace catalogserver
