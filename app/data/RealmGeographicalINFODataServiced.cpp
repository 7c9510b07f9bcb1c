/*
 * The maps category's item store. Every method forwards to ItemStoreOperations instantiated with
 * RlMapseEntity and GeographicalInformationDiagramEnt. RlMapseEntity's takesRecordImageData is
 * false, so makePersistedItemOf leaves a map object's preview absent whatever the record holds.
 */
#include "app/data/RealmGeographicalINFODataServiced.h"

#include "app/data/ItemStoreOperations.h"

namespace velmora {

using Operations = internal::ItemStoreOperations<RlMapseEntity, GeographicalInformationDiagramEnt>;

// Returns a single const instance shared by all callers, constructed on first use; the language
// guarantees that this initialisation happens once across threads.
const RealmGeographicalINFODataServiced& RealmGeographicalINFODataServiced::shared() {
    static const RealmGeographicalINFODataServiced instance;
    return instance;
}

void RealmGeographicalINFODataServiced::saveItems(const std::vector<MainStruct>& items) const {
    Operations::saveItems(items);
}

std::vector<MainStruct> RealmGeographicalINFODataServiced::fetchAllItems() const { return Operations::fetchAllItems(); }

std::vector<MainStruct> RealmGeographicalINFODataServiced::fetchAllItemsWithoutImageData() const {
    return Operations::fetchAllItemsWithoutImageData();
}

std::optional<platform::Data> RealmGeographicalINFODataServiced::imageData(const std::string& id) const {
    return Operations::imageData(id);
}

bool RealmGeographicalINFODataServiced::hasItems() const { return Operations::hasItems(); }
std::uint64_t RealmGeographicalINFODataServiced::changeStamp() const { return Operations::changeStamp(); }

// The completion is passed through unchanged; ItemStoreOperations decides when, and on which
// thread, it runs.
void RealmGeographicalINFODataServiced::updateImageData(const std::string& id, const platform::Data& imageData,
                                                        const std::function<void()>& completion) const {
    Operations::updateImageData(id, imageData, completion);
}

void RealmGeographicalINFODataServiced::setFavorite(const std::string& id, bool isFavorite) const {
    Operations::setFavorite(id, isFavorite);
}

}  // namespace velmora
