/*
 * Serves the admin route that reads and changes the fault switches, the token store and the server
 * clock. handle() answers 403 to callers whose address is not loopback and returns state() to any
 * method other than POST. A POST must be a JSON object with only known members. Every member is
 * type- and range-checked before anything changes; then the clock moves, tokens expire, and the
 * merged switches go to the fault injector. The reply is the state after those changes.
 */
#include "tools/catalog-server/AdminRoute.h"

#include <algorithm>
#include <optional>

#include "tools/catalog-server/ApiWire.h"

namespace catalogserver {

namespace {

// Every validation failure answers 400 with a plain-text message.
void reject(httplib::Response& res, const std::string& text) {
    res.status = 400;
    res.set_content(text, textType);
}

// Reads an optional integer member within [0, max]; false (and `error`) when it is there but is
// no integer or out of range.
bool readCount(const nlohmann::json& request, const char* name, long long max, std::optional<long long>& out,
               std::string& error) {
    auto it = request.find(name);
    if (it == request.end()) return true;
    // Unsigned values are compared as unsigned first, so a value beyond long long's range is
    // rejected instead of being converted to long long. Floats such as 1.5 fail is_number_integer.
    if (!it->is_number_integer() ||
        (it->is_number_unsigned() && it->get<unsigned long long>() > static_cast<unsigned long long>(max)) ||
        it->get<long long>() < 0 || it->get<long long>() > max) {
        error = std::string("\"") + name + "\" must be an integer from 0 to " + std::to_string(max) + ".";
        return false;
    }
    out = it->get<long long>();
    return true;
}

// Like readCount: an absent member is fine and leaves `out` empty; only a JSON boolean is
// accepted.
bool readFlag(const nlohmann::json& request, const char* name, std::optional<bool>& out, std::string& error) {
    auto it = request.find(name);
    if (it == request.end()) return true;
    if (!it->is_boolean()) {
        error = std::string("\"") + name + "\" must be true or false.";
        return false;
    }
    out = it->get<bool>();
    return true;
}

}  // namespace

// requestCount is 0 when no counting hook was given.
nlohmann::ordered_json AdminRoute::state() const {
    auto current = faults_.current();
    nlohmann::ordered_json body;
    body["latencyMs"] = current.latencyMs;
    body["failEveryNth"] = current.failEveryNth;
    body["serverErrors"] = current.serverErrors;
    body["dropMidBody"] = current.dropMidBody;
    body["refuseConnections"] = current.refuseConnections;
    body["requestCount"] = hooks_.requestCount ? hooks_.requestCount() : 0;
    return body;
}

void AdminRoute::handle(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    if (!isLoopback(req.remote_addr)) {
        res.status = 403;
        res.set_content("The admin route answers loopback clients only.", textType);
        return;
    }
    if (req.method != "POST") {
        res.set_content(state().dump(), jsonType);
        return;
    }
    auto request = nlohmann::json::parse(body, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
        reject(res, "Expected a JSON object.");
        return;
    }
    static const char* const known[] = {"latencyMs",         "failEveryNth", "serverErrors", "dropMidBody",
                                        "refuseConnections", "refuseForMs",  "expireTokens", "advanceClockSeconds"};
    // Any member outside the known list rejects the whole request before the others are read.
    for (const auto& [name, value] : request.items()) {
        if (std::find(std::begin(known), std::end(known), name) == std::end(known)) {
            reject(res, "Unknown member \"" + name + "\".");
            return;
        }
    }
    std::optional<long long> latencyMs, failEveryNth, refuseForMs, advanceClockSeconds;
    std::optional<bool> serverErrors, dropMidBody, refuseConnections, expireTokens;
    std::string error;
    // The chain stops at the first bad member, and its message is the one returned.
    if (!readCount(request, "latencyMs", maxLatencyMs, latencyMs, error) ||
        !readCount(request, "failEveryNth", maxFailEveryNth, failEveryNth, error) ||
        !readCount(request, "refuseForMs", maxRefuseForMs, refuseForMs, error) ||
        !readCount(request, "advanceClockSeconds", maxAdvanceClockSeconds, advanceClockSeconds, error) ||
        !readFlag(request, "serverErrors", serverErrors, error) ||
        !readFlag(request, "dropMidBody", dropMidBody, error) ||
        !readFlag(request, "refuseConnections", refuseConnections, error) ||
        !readFlag(request, "expireTokens", expireTokens, error)) {
        reject(res, error);
        return;
    }
    // The clock moves before any switch changes. If the advance is refused, tokens and switches
    // stay as they were.
    if (advanceClockSeconds && !clock_.advance(*advanceClockSeconds)) {
        reject(res, "The clock is " + std::to_string(clock_.offsetSeconds()) + " s ahead already; it moves at most " +
                        std::to_string(ServerClock::maxOffsetSeconds) + " s ahead in all.");
        return;
    }

    auto next = faults_.current();
    // Members that were not sent keep their current values. The casts to int are fine because the
    // limits are 600,000 and 1,000,000.
    next.latencyMs = static_cast<int>(latencyMs.value_or(next.latencyMs));
    next.failEveryNth = static_cast<int>(failEveryNth.value_or(next.failEveryNth));
    next.serverErrors = serverErrors.value_or(next.serverErrors);
    next.dropMidBody = dropMidBody.value_or(next.dropMidBody);
    // Any refuseForMs above 0 turns refusal on, even with "refuseConnections": false in the same
    // request. For example, {"refuseForMs": 5000} alone sets it to true.
    next.refuseConnections = refuseConnections.value_or(next.refuseConnections) || refuseForMs.value_or(0) > 0;
    if (expireTokens.value_or(false)) tokens_.expireAll();
    // The hook runs only when faults_.set(next) returns true, and it receives refuseForMs, or 0
    // when that member is absent.
    if (faults_.set(next) && hooks_.refusingChanged) hooks_.refusingChanged(static_cast<int>(refuseForMs.value_or(0)));
    res.set_content(state().dump(), jsonType);
}

}  // namespace catalogserver
