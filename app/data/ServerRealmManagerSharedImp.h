#pragma once
// The game-server store: stateless, one shared instance, callable from any thread at once.
#include <vector>

#include "app/data/ServerENT.h"

namespace velmora {

class ServerRealmManagerSharedImp {
public:
    static const ServerRealmManagerSharedImp& shared();

    // Merges in one write transaction: a known id gets title, region and ip overwritten; an
    // unknown id is added. Nothing is ever removed.
    void saveServers(const std::vector<ServerENT>& servers) const;
    // Every stored server in store order (order of first addition).
    std::vector<ServerENT> fetchAllServers() const;

private:
    ServerRealmManagerSharedImp() = default;
};

}  // namespace velmora
