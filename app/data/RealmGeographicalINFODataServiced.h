/*
 * Declares the store for items of the сartographic category. It is a ServiceItemStore that gets
 * its one instance from shared() and overrides each store operation. category() reports which
 * category it serves.
 */
#pragma once
// The maps (category сartographic) item store. See ItemStoreService for the operations' contracts.
#include "app/data/ItemStoreService.h"

namespace velmora {

class RealmGeographicalINFODataServiced final : public ItemStoreService {
public:
    // The only way to get an instance, because the constructor is private.
    static const RealmGeographicalINFODataServiced& shared();

    void saveItems(const std::vector<MainStruct>& items) const override;
    std::vector<MainStruct> fetchAllItems() const override;
    std::vector<MainStruct> fetchAllItemsWithoutImageData() const override;
    std::optional<platform::Data> imageData(const std::string& id) const override;
    bool hasItems() const override;
    std::uint64_t changeStamp() const override;
    void updateImageData(const std::string& id, const platform::Data& imageData,
                         const std::function<void()>& completion) const override;
    void setFavorite(const std::string& id, bool isFavorite) const override;
    EnhancementDetailScreenTypeEnum category() const override { return EnhancementDetailScreenTypeEnum::сartographic; }

private:
    RealmGeographicalINFODataServiced() = default;
};

}  // namespace velmora
