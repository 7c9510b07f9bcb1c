/*
 * Stores and reads the car category. Each method forwards unchanged to ItemStoreOperations
 * instantiated for the persisted RealmNewCar and for NewCar, so this class holds no state and the
 * shared instance is a const function-local static.
 */
#include "app/data/CarableRealmControllService.h"

#include "app/data/ItemStoreOperations.h"

namespace velmora {

using Operations = internal::ItemStoreOperations<RealmNewCar, NewCar>;

const CarableRealmControllService& CarableRealmControllService::shared() {
    static const CarableRealmControllService instance;
    return instance;
}

void CarableRealmControllService::saveItems(const std::vector<MainStruct>& items) const {
    Operations::saveItems(items);
}

std::vector<MainStruct> CarableRealmControllService::fetchAllItems() const { return Operations::fetchAllItems(); }

std::vector<MainStruct> CarableRealmControllService::fetchAllItemsWithoutImageData() const {
    return Operations::fetchAllItemsWithoutImageData();
}

std::optional<platform::Data> CarableRealmControllService::imageData(const std::string& id) const {
    return Operations::imageData(id);
}

bool CarableRealmControllService::hasItems() const { return Operations::hasItems(); }
std::uint64_t CarableRealmControllService::changeStamp() const { return Operations::changeStamp(); }

void CarableRealmControllService::updateImageData(const std::string& id, const platform::Data& imageData,
                                                  const std::function<void()>& completion) const {
    // The completion is passed on as given; ItemStoreOperations decides when it runs.
    Operations::updateImageData(id, imageData, completion);
}

void CarableRealmControllService::setFavorite(const std::string& id, bool isFavorite) const {
    Operations::setFavorite(id, isFavorite);
}

}  // namespace velmora
