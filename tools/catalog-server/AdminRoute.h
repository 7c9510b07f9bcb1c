#pragma once
// The admin route /__admin/faults, for loopback clients only: GET shows the fault switches and
// the request count; POST sets switches, expires tokens and moves the clock. Every member is
// checked (type and range) before any of them takes effect; a bad one answers 400. Any thread.
#include <cstddef>
#include <functional>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "tools/catalog-server/FaultInjector.h"
#include "tools/catalog-server/ServerClock.h"
#include "tools/catalog-server/TokenStore.h"

namespace catalogserver {

class AdminRoute {
public:
    struct Hooks {
        // The refuseConnections switch changed; refuseForMs > 0 asks to listen again after it.
        std::function<void(int refuseForMs)> refusingChanged;
        std::function<size_t()> requestCount;
    };

    // Largest values the switches take.
    static constexpr long long maxLatencyMs = 600'000;
    static constexpr long long maxRefuseForMs = 600'000;
    static constexpr long long maxFailEveryNth = 1'000'000;
    static constexpr long long maxAdvanceClockSeconds = ServerClock::maxOffsetSeconds;

    AdminRoute(FaultInjector& faults, TokenStore& tokens, ServerClock& clock, Hooks hooks)
        : faults_(faults), tokens_(tokens), clock_(clock), hooks_(std::move(hooks)) {}

    void handle(const httplib::Request& req, const std::string& body, httplib::Response& res);

private:
    nlohmann::ordered_json state() const;

    FaultInjector& faults_;
    TokenStore& tokens_;
    ServerClock& clock_;
    const Hooks hooks_;
};

}  // namespace catalogserver
