#pragma once
// The network conditioner: switches the network of the whole process to offline, Wi-Fi or
// cellular, the way phone developers test an app against a lost or changed network. While a
// condition is set, reachability answers for it instead of the routing table, and while
// offline the HTTP loader fails every request at once with URLErrorCode::notConnectedToInternet
// (loopback included).
//
// The first read takes the environment variable VELMORA_NETWORK (offline, wifi or cellular);
// flows and the window host switch it later. Any thread may read or switch it; a switch posts
// kNetworkConditionChangedNotification on the default centre, on the switching thread.
#include <optional>
#include <string_view>

namespace platform {

enum class NetworkCondition {
    unconditioned,  // the real network
    offline,
    wifi,
    cellular,
};

class NetworkConditioner {
public:
    static constexpr const char* kEnvironmentVariable = "VELMORA_NETWORK";
    static constexpr const char* kNetworkConditionChangedNotification = "NetworkConditionChanged";

    static NetworkCondition condition();
    // Posts the change notification when the condition changes.
    static void setCondition(NetworkCondition condition);

    // "offline", "wifi" or "cellular"; nothing for any other text.
    static std::optional<NetworkCondition> conditionNamed(std::string_view name);
    // The name above; "unconditioned" for the real network.
    static std::string_view nameOf(NetworkCondition condition);
};

}  // namespace platform
