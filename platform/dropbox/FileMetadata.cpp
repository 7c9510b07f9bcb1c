/*
 * Reads FileMetadata from JSON. fromJson parses text without exceptions and hands the value to
 * fileMetadataFrom, which the routes also call directly on an object they have already parsed,
 * such as the "metadata" member of a get_temporary_link result.
 */
#include "platform/dropbox/FileMetadata.h"

#include <nlohmann/json.hpp>

#include "platform/dropbox/FileMetadata_internal.h"

namespace platform {

std::optional<FileMetadata> fileMetadataFrom(const nlohmann::json& object) {
    if (!object.is_object()) return std::nullopt;
    // A missing ".tag" is accepted; any other tag value, a folder's for one, rejects the object.
    if (auto tag = object.find(".tag"); tag != object.end() && *tag != "file") return std::nullopt;
    auto string = [&](const char* key) -> std::optional<std::string> {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    FileMetadata m;
    auto name = string("name");
    auto id = string("id");
    auto rev = string("rev");
    auto size = object.find("size");
    // Size must be a non-negative integer; "5.0" or "-1" fails the whole read.
    if (!name || !id || !rev || size == object.end() || !size->is_number_unsigned()) return std::nullopt;
    m.name = *name;
    m.id = *id;
    m.rev = *rev;
    m.size = size->get<std::uint64_t>();
    // The timestamps stay as the reply's strings and become empty when absent, unlike the optional
    // paths, hash and flag.
    m.clientModified = string("client_modified").value_or("");
    m.serverModified = string("server_modified").value_or("");
    m.pathLower = string("path_lower");
    m.pathDisplay = string("path_display");
    m.contentHash = string("content_hash");
    if (auto d = object.find("is_downloadable"); d != object.end() && d->is_boolean())
        m.isDownloadable = d->get<bool>();
    return m;
}

std::optional<FileMetadata> FileMetadata::fromJson(std::string_view json) {
    auto parsed = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return fileMetadataFrom(parsed);
}

std::string FileMetadata::description() const {
    return "FileMetadata(name: " + name + ", pathDisplay: " + pathDisplay.value_or("nil") +
           ", size: " + std::to_string(size) + ", rev: " + rev + ")";
}

}  // namespace platform
