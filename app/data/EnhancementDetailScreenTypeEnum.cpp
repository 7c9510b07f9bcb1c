#include "app/data/EnhancementDetailScreenTypeEnum.h"

namespace velmora {

namespace {
constexpr std::array<std::string_view, 4> kFolders = {"/mods", "/cars", "/tracks", "/maps"};
constexpr std::array<std::string_view, 4> kNames = {"mods", "cars", "tracks", "maps"};
constexpr std::array<std::string_view, 4> kTitleKeys = {"Mops", "Cars", "Tracks", "Maps"};
}  // namespace

std::string_view folder(EnhancementDetailScreenTypeEnum category) {
    return kFolders[static_cast<std::size_t>(category)];
}

std::string contentDocumentPath(EnhancementDetailScreenTypeEnum category) {
    return std::string(folder(category)) + "/content.json";
}

std::string itemFilePath(EnhancementDetailScreenTypeEnum category, std::string_view name) {
    std::string path(folder(category));
    path += '/';
    path += name;
    return path;
}

std::string_view categoryName(EnhancementDetailScreenTypeEnum category) {
    return kNames[static_cast<std::size_t>(category)];
}

std::optional<EnhancementDetailScreenTypeEnum> categoryNamed(std::string_view name) {
    for (EnhancementDetailScreenTypeEnum category : allCategories)
        if (categoryName(category) == name) return category;
    return std::nullopt;
}

std::string_view categoryTitleKey(EnhancementDetailScreenTypeEnum category) {
    return kTitleKeys[static_cast<std::size_t>(category)];
}

}  // namespace velmora
