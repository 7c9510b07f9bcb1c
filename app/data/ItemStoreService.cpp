#include "app/data/ItemStoreService.h"

#include "app/data/CarableRealmControllService.h"
#include "app/data/MopsRealmManager.h"
#include "app/data/RealmGeographicalINFODataServiced.h"
#include "app/data/TracksConfiguratorForRealm.h"

namespace velmora {

const ItemStoreService& itemStoreService(EnhancementDetailScreenTypeEnum category) {
    switch (category) {
    case EnhancementDetailScreenTypeEnum::mops: return MainMPRealmService::shared();
    case EnhancementDetailScreenTypeEnum::cars: return CarableRealmControllService::shared();
    case EnhancementDetailScreenTypeEnum::tracks: return TracksConfiguratorForRealm::shared();
    case EnhancementDetailScreenTypeEnum::сartographic: break;
    }
    return RealmGeographicalINFODataServiced::shared();
}

}  // namespace velmora
