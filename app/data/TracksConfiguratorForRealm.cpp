/*
 * Provides the track item store. Each operation forwards unchanged to ItemStoreOperations,
 * instantiated with RLMEnTYTrack and EnTYTrack. Those two types select the persisted class and the
 * item type the operations work on. This class adds no state of its own.
 */
#include "app/data/TracksConfiguratorForRealm.h"

#include "app/data/ItemStoreOperations.h"

namespace velmora {

using Operations = internal::ItemStoreOperations<RLMEnTYTrack, EnTYTrack>;

const TracksConfiguratorForRealm& TracksConfiguratorForRealm::shared() {
    // A function-local static, so every caller shares one instance.
    static const TracksConfiguratorForRealm instance;
    return instance;
}

// Like every method below, this holds no logic of its own, so the contract lies entirely in
// ItemStoreOperations.
void TracksConfiguratorForRealm::saveItems(const std::vector<MainStruct>& items) const { Operations::saveItems(items); }

std::vector<MainStruct> TracksConfiguratorForRealm::fetchAllItems() const { return Operations::fetchAllItems(); }

std::vector<MainStruct> TracksConfiguratorForRealm::fetchAllItemsWithoutImageData() const {
    return Operations::fetchAllItemsWithoutImageData();
}

std::optional<platform::Data> TracksConfiguratorForRealm::imageData(const std::string& id) const {
    return Operations::imageData(id);
}

bool TracksConfiguratorForRealm::hasItems() const { return Operations::hasItems(); }
std::uint64_t TracksConfiguratorForRealm::changeStamp() const { return Operations::changeStamp(); }

void TracksConfiguratorForRealm::updateImageData(const std::string& id, const platform::Data& imageData,
                                                 const std::function<void()>& completion) const {
    // The completion is passed on untouched, so when it runs is decided by the operations.
    Operations::updateImageData(id, imageData, completion);
}

void TracksConfiguratorForRealm::setFavorite(const std::string& id, bool isFavorite) const {
    Operations::setFavorite(id, isFavorite);
}

}  // namespace velmora
