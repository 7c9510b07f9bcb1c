#pragma once
// Internal to app/data: the merge, listing and single-field writes shared by the four item
// stores, for the persisted class P and record type R of one category.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/data/ContentDatabase.h"
#include "app/data/MainStruct.h"
#include "app/data/PersistedClasses.h"
#include "app/data/PersistedConversions.h"
#include "platform/foundation/StopPoints.h"
#include "platform/objectdb/ObjectDatabaseHandle.h"

namespace velmora::internal {

template <class P, class R>
struct ItemStoreOperations {
    static void saveItems(const std::vector<MainStruct>& items) {
        auto handle = ContentDatabase::shared()->handle();
        const auto& schema = P::schema();
        // Overwritten on a known id, in this order; id and isFavorite stay as stored.
        static constexpr std::array<std::size_t, 6> overwritten = {P::imageProperty,           P::titleProperty,
                                                                   P::descriptionTextProperty, P::fileProperty,
                                                                   P::isLastAddedProperty,     P::imageDataProperty};
        handle.write([&] {
            for (const MainStruct& record : items) {
                if (handle.containsObject(schema, record.id)) {
                    platform::ValueRef bytes = std::monostate{};
                    if (record.imageData) bytes = record.imageData->span();
                    const std::array<platform::ValueRef, 6> values = {std::string_view(record.image),
                                                                      std::string_view(record.title),
                                                                      std::string_view(record.description),
                                                                      std::string_view(record.file),
                                                                      record.isLastAdded,
                                                                      bytes};
                    handle.update(schema, record.id, overwritten, values);
                } else {
                    const P object = makePersistedItemOf<P>(record);
                    handle.add(schema, object.values());
                }
                if (&record == &items.front()) platform::stopPoint("content-merge");  // half merged
            }
        });
    }

    static std::vector<MainStruct> fetchAllItems() {
        auto handle = ContentDatabase::shared()->handle();
        std::vector<MainStruct> items;
        P object;
        handle.enumerateObjects(P::schema(), [&](const platform::ObjectReader& reader) {
            object.read(reader);
            items.push_back(makeItemRecord(std::move(object)));
        });
        return items;
    }

    static void updateImageData(const std::string& id, const platform::Data& imageData,
                                const std::function<void()>& completion) {
        auto handle = ContentDatabase::shared()->handle();
        const auto& schema = P::schema();
        if (!handle.firstObject(schema, platform::Predicate("id == %@", id), [](const platform::ObjectReader&) {}))
            return;
        static constexpr std::array<std::size_t, 1> property = {P::imageDataProperty};
        const std::array<platform::ValueRef, 1> value = {imageData.span()};
        bool completed = false;  // a retried transaction calls the completion once
        handle.write([&] {
            handle.update(schema, id, property, value);
            platform::stopPoint("picture-write");  // written, not committed
            if (!completed && completion) completion();
            completed = true;
        });
    }

    static void setFavorite(const std::string& id, bool isFavorite) {
        auto handle = ContentDatabase::shared()->handle();
        const auto& schema = P::schema();
        static constexpr std::array<std::size_t, 1> property = {P::isFavoriteProperty};
        const std::array<platform::ValueRef, 1> value = {isFavorite};
        handle.write([&] {
            if (handle.firstObject(schema, platform::Predicate("id == %@", id), [](const platform::ObjectReader&) {}))
                handle.update(schema, id, property, value);
            platform::stopPoint("favourite-write");  // written, not committed
        });
    }
};

}  // namespace velmora::internal
