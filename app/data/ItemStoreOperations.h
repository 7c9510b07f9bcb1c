#pragma once
// Internal to app/data: the merge, listing and single-field writes shared by the four item
// stores, for the persisted class P and record type R of one category.
#include <array>
#include <functional>
#include <memory>
#include <optional>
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

    static std::vector<MainStruct> fetchAllItems() { return listItems(0); }

    static std::vector<MainStruct> fetchAllItemsWithoutImageData() {
        return listItems(std::uint64_t{1} << P::imageDataProperty);
    }

    static std::optional<platform::Data> imageData(const std::string& id) {
        auto handle = ContentDatabase::shared()->handle();
        std::optional<platform::Data> bytes;
        handle.firstObject(P::schema(), platform::Predicate("id == %@", id),
                           [&](const platform::ObjectReader& reader) { bytes = reader.data(P::imageDataProperty); });
        return bytes;
    }

    static bool hasItems() { return ContentDatabase::shared()->handle().hasObjects(P::schema()); }

    static std::uint64_t changeStamp() { return ContentDatabase::shared()->changeStamp(); }

    // Every stored object as a record, as makeItemRecord makes it, in store order; the properties
    // whose bits are set in `skipped` are not read (left absent). The record's longer texts share
    // a few large blocks instead of one allocation each.
    static std::vector<MainStruct> listItems(std::uint64_t skipped) {
        auto handle = ContentDatabase::shared()->handle();
        std::vector<MainStruct> items;
        items.reserve(handle.countObjects(P::schema()));
        std::unique_ptr<SharedString::Buffer> buffer;
        auto text = [&](std::string_view value) {
            constexpr std::size_t kBlockSize = 64 * 1024;
            if (value.size() <= SharedString::inlineCapacity || value.size() > kBlockSize / 8)
                return SharedString(value);
            if (!buffer || buffer->remaining() < value.size())
                buffer = std::make_unique<SharedString::Buffer>(kBlockSize);
            return buffer->append(value);
        };
        handle.enumerateObjects(P::schema(), skipped, [&](const platform::ObjectReader& reader) {
            MainStruct& record = items.emplace_back();
            record.id = text(reader.stringView(P::idProperty));
            record.image = text(reader.stringView(P::imageProperty));
            record.title = text(reader.stringView(P::titleProperty));
            record.description = text(reader.stringView(P::descriptionTextProperty));
            record.file = text(reader.stringView(P::fileProperty));
            record.isLastAdded = reader.boolean(P::isLastAddedProperty);
            record.isFavorite = reader.boolean(P::isFavoriteProperty);
            record.imageData = reader.data(P::imageDataProperty);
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
