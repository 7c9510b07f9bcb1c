#pragma once
// A file's metadata as the files routes report it. Unknown fields are ignored; ".tag" may be
// "file" or absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct FileMetadata {
    std::string name;
    std::string id;
    std::string clientModified;
    std::string serverModified;
    std::string rev;
    std::uint64_t size = 0;
    std::optional<std::string> pathLower;
    std::optional<std::string> pathDisplay;
    std::optional<std::string> contentHash;
    std::optional<bool> isDownloadable;

    // Nothing when `json` is no object, names another tag or lacks name, id, rev or size.
    static std::optional<FileMetadata> fromJson(std::string_view json);
    // One line for logs: FileMetadata(name: ..., pathDisplay: ..., size: ..., rev: ...)
    std::string description() const;
};

}  // namespace platform
