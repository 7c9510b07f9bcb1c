/*
 * Keeps the process-wide network condition in an atomic. The environment variable is read once,
 * lazily, by whichever of condition() and setCondition() runs first; a change through
 * setCondition() posts the change notification on the calling thread.
 */
#include "platform/net/NetworkConditioner.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"

namespace platform {

namespace {

std::atomic<NetworkCondition> current{NetworkCondition::unconditioned};
std::once_flag environmentRead;

void readEnvironmentOnce() {
    // call_once makes concurrent first callers wait for the one reading. An unset or empty
    // variable leaves the real network, and so does an unknown name, which is logged.
    std::call_once(environmentRead, [] {
        const char* value = std::getenv(NetworkConditioner::kEnvironmentVariable);
        if (!value || !*value) return;
        if (auto condition = NetworkConditioner::conditionNamed(value)) {
            current.store(*condition);
            log(std::string("Network conditioner: ") + value);
        } else {
            log(std::string(NetworkConditioner::kEnvironmentVariable) + ": unknown network \"" + value +
                "\" (offline, wifi or cellular); the real network is used");
        }
    });
}

}  // namespace

NetworkCondition NetworkConditioner::condition() {
    readEnvironmentOnce();
    return current.load();
}

void NetworkConditioner::setCondition(NetworkCondition condition) {
    // Reading the environment first keeps a later first read from overwriting this switch.
    readEnvironmentOnce();
    // exchange stores and returns the old value in one step, so setting the current condition
    // again posts nothing.
    if (current.exchange(condition) == condition) return;
    NotificationCenter::defaultCenter().post(kNetworkConditionChangedNotification);
}

std::optional<NetworkCondition> NetworkConditioner::conditionNamed(std::string_view name) {
    if (name == "offline") return NetworkCondition::offline;
    if (name == "wifi") return NetworkCondition::wifi;
    if (name == "cellular") return NetworkCondition::cellular;
    return std::nullopt;
}

std::string_view NetworkConditioner::nameOf(NetworkCondition condition) {
    switch (condition) {
    case NetworkCondition::offline: return "offline";
    case NetworkCondition::wifi: return "wifi";
    case NetworkCondition::cellular: return "cellular";
    case NetworkCondition::unconditioned: break;
    }
    // unconditioned falls through to here.
    return "unconditioned";
}

}  // namespace platform
