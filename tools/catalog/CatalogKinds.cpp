#include "tools/catalog/CatalogKinds.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/foundation/Base64.h"

namespace velmora::catalog {

std::optional<Kind> kindNamed(std::string_view name) {
    if (name == "servers") return Kind{std::nullopt, "servers"};
    if (auto category = categoryNamed(name)) return Kind{category, categoryName(*category)};
    return std::nullopt;
}

bool readFile(const std::string& path, std::string& bytes, std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot read " + path;
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        problem = "cannot read " + path;
        return false;
    }
    bytes = std::move(buffer).str();
    return true;
}

std::variant<Records, DecodingError> decodeDocument(const Kind& kind, std::string_view bytes) {
    if (kind.category) {
        auto result = decodeItems(*kind.category, bytes);
        if (!result.ok()) return result.error();
        return Records(std::move(result).value());
    }
    auto result = decodeServers(bytes);
    if (!result.ok()) return result.error();
    return Records(std::move(result).value());
}

std::string recordJson(const MainStruct& item) {
    nlohmann::ordered_json json;
    json["id"] = item.id;
    json["image"] = item.image;
    json["title"] = item.title;
    json["description"] = item.description;
    json["file"] = item.file;
    json["isLastAdded"] = item.isLastAdded;
    json["isFavorite"] = item.isFavorite ? nlohmann::ordered_json(*item.isFavorite) : nlohmann::ordered_json(nullptr);
    json["imageData"] = item.imageData ? nlohmann::ordered_json(platform::base64Encode(item.imageData->span()))
                                       : nlohmann::ordered_json(nullptr);
    // Texts come from outside; keep invalid UTF-8 printable instead of throwing.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string recordJson(const ServerENT& server) {
    nlohmann::ordered_json json;
    json["id"] = server.id;
    json["title"] = server.title;
    json["region"] = server.region;
    json["ip"] = server.ip;
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void printRecords(const Records& records, std::ostream& out) {
    std::visit(
        [&](const auto& list) {
            for (const auto& record : list) out << recordJson(record) << '\n';
        },
        records);
}

}  // namespace velmora::catalog
