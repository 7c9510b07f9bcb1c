#pragma once
// A game-server record: a plain value.
#include <string>

namespace velmora {

struct ServerENT {
    std::string id;  // `ip` without its "." and ":" characters
    std::string title;
    std::string region;
    std::string ip;  // address as shown and copied by the server list

    friend bool operator==(const ServerENT&, const ServerENT&) = default;
};

}  // namespace velmora
