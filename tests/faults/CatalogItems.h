#pragma once
// What the fault tests compare: the items of a category's store, and those of its content
// document in the catalog folder a test serves.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/data/ContentDocumentDecoder.h"
#include "app/data/ItemStoreService.h"
#include "tests/support/AppTestBed.h"

namespace faultstest {

using Category = velmora::EnhancementDetailScreenTypeEnum;

inline std::vector<velmora::MainStruct> stored(Category category = Category::mops) {
    return velmora::itemStoreService(category).fetchAllItems();
}
inline std::optional<velmora::MainStruct> storedItem(const std::string& id, Category category = Category::mops) {
    for (auto& item : stored(category))
        if (item.id == id) return item;
    return std::nullopt;
}

// The category's content document in `catalog`, and its items (a test failure when they do
// not decode).
inline std::filesystem::path documentPath(const std::filesystem::path& catalog, Category category = Category::mops) {
    return catalog / std::string(velmora::folder(category).substr(1)) / "content.json";
}
inline std::vector<velmora::MainStruct> documentItems(const std::filesystem::path& catalog,
                                                      Category category = Category::mops) {
    auto decoded = velmora::decodeItems(category, testsupport::readFile(documentPath(catalog, category)));
    EXPECT_TRUE(decoded.ok());
    return decoded.ok() ? decoded.value() : std::vector<velmora::MainStruct>{};
}

}  // namespace faultstest
