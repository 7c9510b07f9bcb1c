/*
 * Describes how item and server objects are stored in the object database and moves their fields
 * in and out. The four item classes share one eight-property schema that differs only in its class
 * name. values() hands those properties over in schema order, and read() takes them back by the
 * Property enum's indices, so the schema list, the enum and both functions must keep the same
 * order.
 */
#include "app/data/PersistedClasses.h"

namespace velmora {

using platform::ObjectClassSchema;
using platform::ObjectProperty;
using platform::PropertyType;

namespace {

// Each entry's position is its Property index, from id at 0 to imageData at 7. Only imageData may
// be missing, and the last argument makes id the primary key.
ObjectClassSchema itemSchema(const char* className) {
    using O = ObjectProperty::Optionality;
    return ObjectClassSchema{className,
                             {{"id", PropertyType::string, O::required},
                              {"image", PropertyType::string, O::required},
                              {"title", PropertyType::string, O::required},
                              {"descriptionText", PropertyType::string, O::required},
                              {"file", PropertyType::string, O::required},
                              {"isFavorite", PropertyType::boolean, O::required},
                              {"isLastAdded", PropertyType::boolean, O::required},
                              {"imageData", PropertyType::data, O::optional}},
                             PersistedItemObject::idProperty};
}

}  // namespace

std::array<platform::ValueRef, PersistedItemObject::propertyCount> PersistedItemObject::values() const {
    // An absent preview is stored as an empty value (monostate). A present one is passed as a span
    // over this object's own bytes, which stays valid only while the object lives.
    platform::ValueRef bytes = std::monostate{};
    if (imageData) bytes = imageData->span();
    return {std::string_view(id),
            std::string_view(image),
            std::string_view(title),
            std::string_view(descriptionText),
            std::string_view(file),
            isFavorite,
            isLastAdded,
            bytes};
}

// Each field is read by its enum index, which must equal that property's position in itemSchema's
// list.
void PersistedItemObject::read(const platform::ObjectReader& reader) {
    id = reader.string(idProperty);
    image = reader.string(imageProperty);
    title = reader.string(titleProperty);
    descriptionText = reader.string(descriptionTextProperty);
    file = reader.string(fileProperty);
    isFavorite = reader.boolean(isFavoriteProperty);
    isLastAdded = reader.boolean(isLastAddedProperty);
    imageData = reader.data(imageDataProperty);
}

const ObjectClassSchema& RealmingMopss::schema() {
    // Built once, on the first call. The four item classes differ only in the class name passed
    // here, so each category keeps its own objects in the same layout.
    static const ObjectClassSchema schema = itemSchema("RealmingMopss");
    return schema;
}
const ObjectClassSchema& RealmNewCar::schema() {
    static const ObjectClassSchema schema = itemSchema("RealmNewCar");
    return schema;
}
const ObjectClassSchema& RLMEnTYTrack::schema() {
    static const ObjectClassSchema schema = itemSchema("RLMEnTYTrack");
    return schema;
}
const ObjectClassSchema& RlMapseEntity::schema() {
    static const ObjectClassSchema schema = itemSchema("RlMapseEntity");
    return schema;
}

const ObjectClassSchema& RealmedServerENT::schema() {
    using O = ObjectProperty::Optionality;
    static const ObjectClassSchema schema{"RealmedServerENT",
                                          {{"id", PropertyType::string, O::required},
                                           {"title", PropertyType::string, O::required},
                                           {"region", PropertyType::string, O::required},
                                           {"ip", PropertyType::string, O::required}},
                                          idProperty};
    return schema;
}

std::array<platform::ValueRef, RealmedServerENT::propertyCount> RealmedServerENT::values() const {
    return {std::string_view(id), std::string_view(title), std::string_view(region), std::string_view(ip)};
}

void RealmedServerENT::read(const platform::ObjectReader& reader) {
    id = reader.string(idProperty);
    title = reader.string(titleProperty);
    region = reader.string(regionProperty);
    ip = reader.string(ipProperty);
}

}  // namespace velmora
