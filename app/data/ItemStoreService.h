#pragma once
// What the four item stores have in common. Each store service is stateless, has one shared
// instance for the life of the process, and may be called from any thread at once: every
// operation takes its own database handle and drops it before returning. No operation reports
// an error; database failures are logged by the object database.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/data/EnhancementDetailScreenTypeEnum.h"
#include "app/data/MainStruct.h"

namespace velmora {

class ItemStoreService {
public:
    virtual ~ItemStoreService() = default;

    // Merges `items` in one write transaction: a known id gets image, title, description, file,
    // isLastAdded and imageData overwritten (its favourite flag is kept); an unknown id is added
    // with makePersistedItem. Nothing is ever removed.
    virtual void saveItems(const std::vector<MainStruct>& items) const = 0;
    // Every stored item in store order (order of first addition), isFavorite always present.
    virtual std::vector<MainStruct> fetchAllItems() const = 0;
    // The same listing with every imageData left absent: it reads only the texts and flags, so it
    // stays quick and small however many preview bytes are stored. For lists that take the bytes
    // of one item at a time (imageData below).
    virtual std::vector<MainStruct> fetchAllItemsWithoutImageData() const = 0;
    // The stored preview bytes of the item with `id`; nothing when there are none or no such item.
    virtual std::optional<platform::Data> imageData(const std::string& id) const = 0;
    // Whether the store holds at least one item (fetchAllItems() would not be empty).
    virtual bool hasItems() const = 0;
    // Changes whenever a listing may read otherwise than before: taken before a listing, the same
    // value later says that listing is still what the store holds (as far as this process wrote
    // it: writes of other processes are not seen).
    virtual std::uint64_t changeStamp() const = 0;
    // Stores preview bytes on the item with `id`; calls `completion` inside the transaction, just
    // before the commit. An unknown id writes nothing and never calls `completion`.
    virtual void updateImageData(const std::string& id, const platform::Data& imageData,
                                 const std::function<void()>& completion) const = 0;
    // Sets the favourite flag of the item with `id` in one write transaction; unknown id: nothing.
    virtual void setFavorite(const std::string& id, bool isFavorite) const = 0;

    virtual EnhancementDetailScreenTypeEnum category() const = 0;
};

// The shared store service of `category`.
const ItemStoreService& itemStoreService(EnhancementDetailScreenTypeEnum category);

}  // namespace velmora
