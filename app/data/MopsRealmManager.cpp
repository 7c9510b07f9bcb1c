/*
 * The mods category's item store. Each MainMPRealmService method forwards to ItemStoreOperations
 * instantiated with the persisted class RealmingMopss and the record type Mopss, so the store
 * logic lives in that template and this class adds no state of its own.
 */
#include "app/data/MopsRealmManager.h"

#include "app/data/ItemStoreOperations.h"

namespace velmora {

using Operations = internal::ItemStoreOperations<RealmingMopss, Mopss>;

// Returns one shared const instance, built on the first call; the language makes that first
// construction happen once even when several threads call at the same time.
const MainMPRealmService& MainMPRealmService::shared() {
    static const MainMPRealmService instance;
    return instance;
}

void MainMPRealmService::saveItems(const std::vector<MainStruct>& items) const { Operations::saveItems(items); }

std::vector<MainStruct> MainMPRealmService::fetchAllItems() const { return Operations::fetchAllItems(); }

std::vector<MainStruct> MainMPRealmService::fetchAllItemsWithoutImageData() const {
    return Operations::fetchAllItemsWithoutImageData();
}

std::optional<platform::Data> MainMPRealmService::imageData(const std::string& id) const {
    return Operations::imageData(id);
}

bool MainMPRealmService::hasItems() const { return Operations::hasItems(); }
std::uint64_t MainMPRealmService::changeStamp() const { return Operations::changeStamp(); }

void MainMPRealmService::updateImageData(const std::string& id, const platform::Data& imageData,
                                         const std::function<void()>& completion) const {
    Operations::updateImageData(id, imageData, completion);
}

void MainMPRealmService::setFavorite(const std::string& id, bool isFavorite) const {
    Operations::setFavorite(id, isFavorite);
}

}  // namespace velmora
