#pragma once
// The catalog category. The order of the cases is fixed: the content loading service and the
// screens switch on the ordinal.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

enum class EnhancementDetailScreenTypeEnum {
    mops = 0,
    cars = 1,
    tracks = 2,
    сartographic = 3
};  // NOLINT: case 3 begins with U+0441

inline constexpr std::array<EnhancementDetailScreenTypeEnum, 4> allCategories = {
    EnhancementDetailScreenTypeEnum::mops, EnhancementDetailScreenTypeEnum::cars,
    EnhancementDetailScreenTypeEnum::tracks, EnhancementDetailScreenTypeEnum::сartographic};

// The category's Dropbox folder, chosen by ordinal: "/mods", "/cars", "/tracks", "/maps".
std::string_view folder(EnhancementDetailScreenTypeEnum category);
// Folder followed by "/content.json".
std::string contentDocumentPath(EnhancementDetailScreenTypeEnum category);
// Folder, "/" and `name` (an item's `image` or `file`).
std::string itemFilePath(EnhancementDetailScreenTypeEnum category, std::string_view name);
// Plain name for tools and logs: "mods", "cars", "tracks", "maps".
std::string_view categoryName(EnhancementDetailScreenTypeEnum category);
// The category whose plain name is `name`; nothing for any other text.
std::optional<EnhancementDetailScreenTypeEnum> categoryNamed(std::string_view name);
// The key of the category's title in the localisation table (the screens' top bars): "Mops",
// "Cars", "Tracks", "Maps".
std::string_view categoryTitleKey(EnhancementDetailScreenTypeEnum category);

inline constexpr std::string_view serversContentDocumentPath = "/servers/content.json";

}  // namespace velmora
