#pragma once
// The persisted classes of the content database. Objects of these classes live only inside a
// store operation; records (MainStruct, ServerENT) are what leaves it.
#include <array>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/objectdb/ObjectReader.h"
#include "platform/objectdb/ObjectSchema.h"

namespace velmora {

// Properties shared by the four item classes, in their stored order; `id` is the primary key.
struct PersistedItemObject {
    std::string id;
    std::string image;
    std::string title;
    std::string descriptionText;
    std::string file;
    bool isFavorite = false;
    bool isLastAdded = false;
    std::optional<platform::Data> imageData;

    enum Property : std::size_t {
        idProperty,
        imageProperty,
        titleProperty,
        descriptionTextProperty,
        fileProperty,
        isFavoriteProperty,
        isLastAddedProperty,
        imageDataProperty,
        propertyCount
    };

    // The values to store, borrowing this object's strings and bytes.
    std::array<platform::ValueRef, propertyCount> values() const;
    void read(const platform::ObjectReader& reader);
};

// Each class names its schema and whether makePersistedItem copies a record's imageData.
struct RealmingMopss : PersistedItemObject {
    static const platform::ObjectClassSchema& schema();
    static constexpr bool takesRecordImageData = true;
};
struct RealmNewCar : PersistedItemObject {
    static const platform::ObjectClassSchema& schema();
    static constexpr bool takesRecordImageData = true;
};
struct RLMEnTYTrack : PersistedItemObject {
    static const platform::ObjectClassSchema& schema();
    static constexpr bool takesRecordImageData = false;
};
struct RlMapseEntity : PersistedItemObject {
    static const platform::ObjectClassSchema& schema();
    static constexpr bool takesRecordImageData = false;
};

struct RealmedServerENT {
    std::string id;
    std::string title;
    std::string region;
    std::string ip;

    enum Property : std::size_t { idProperty, titleProperty, regionProperty, ipProperty, propertyCount };
    static const platform::ObjectClassSchema& schema();
    std::array<platform::ValueRef, propertyCount> values() const;
    void read(const platform::ObjectReader& reader);
};

}  // namespace velmora
