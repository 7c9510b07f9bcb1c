/*
 * Keeps game-server records in the content database and reads them back. The store is stateless,
 * so every call gets a fresh database handle from ContentDatabase. saveServers merges in one
 * write; fetchAllServers converts each stored object back into a ServerENT.
 */
#include "app/data/ServerRealmManagerSharedImp.h"

#include <array>

#include "app/data/ContentDatabase.h"
#include "app/data/PersistedClasses.h"
#include "app/data/PersistedConversions.h"
#include "platform/objectdb/ObjectDatabaseHandle.h"

namespace velmora {

const ServerRealmManagerSharedImp& ServerRealmManagerSharedImp::shared() {
    // A function-local static, so the language makes the first call's initialisation thread-safe.
    static const ServerRealmManagerSharedImp instance;
    return instance;
}

void ServerRealmManagerSharedImp::saveServers(const std::vector<ServerENT>& servers) const {
    auto handle = ContentDatabase::shared()->handle();
    const auto& schema = RealmedServerENT::schema();
    // The only properties an update replaces.
    static constexpr std::array<std::size_t, 3> overwritten = {
        RealmedServerENT::titleProperty, RealmedServerENT::regionProperty, RealmedServerENT::ipProperty};
    handle.write([&] {
        for (const ServerENT& record : servers) {
            // Existing ids are updated in place, so saving the same list twice adds no duplicates.
            if (handle.containsObject(schema, record.id)) {
                const std::array<platform::ValueRef, 3> values = {
                    std::string_view(record.title), std::string_view(record.region), std::string_view(record.ip)};
                handle.update(schema, record.id, overwritten, values);
            } else {
                handle.add(schema, makePersistedServer(record).values());
            }
        }
    });
}

std::vector<ServerENT> ServerRealmManagerSharedImp::fetchAllServers() const {
    auto handle = ContentDatabase::shared()->handle();
    std::vector<ServerENT> servers;
    // One object is reused for every row: read() refills it and the move hands its contents to the
    // record.
    RealmedServerENT object;
    handle.enumerateObjects(RealmedServerENT::schema(), [&](const platform::ObjectReader& reader) {
        object.read(reader);
        servers.push_back(makeServerRecord(std::move(object)));
    });
    return servers;
}

}  // namespace velmora
