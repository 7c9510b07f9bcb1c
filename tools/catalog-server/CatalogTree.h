#pragma once
// The catalog root seen through Dropbox paths: case-insensitive, case-preserving lookups that
// never leave the root (no "..", no symlink pointing outside), and the FileMetadata of a file.
// Thread-safe: lookups read the file system; the content-hash cache has its own mutex.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace catalogserver {

// The LookupError tags the routes answer with.
enum class LookupError { none, malformedPath, notFound, notFile };
const char* lookupErrorTag(LookupError error);

struct CatalogFile {
    std::filesystem::path absolute;
    std::string name;         // as on disk
    std::string pathDisplay;  // "/mods/Summer.png", names as on disk
    std::string pathLower;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;  // Unix time
    std::int64_t modifiedNanoseconds = 0;
};

class CatalogTree {
public:
    explicit CatalogTree(std::filesystem::path root);

    // `path` is "/..." or "id:..."; other forms ("rev:", "ns:") are never found.
    LookupError lookup(const std::string& path, CatalogFile& out) const;

    // FileMetadata in Dropbox's member order, without ".tag". Nothing when the file can no
    // longer be read.
    std::optional<nlohmann::ordered_json> metadata(const CatalogFile& file) const;

    std::string rev(const CatalogFile& file) const;
    static std::string fileId(const std::string& pathLower);

private:
    bool fill(const std::filesystem::path& absolute, const std::string& pathDisplay, CatalogFile& out) const;
    bool insideRoot(const std::filesystem::path& absolute) const;

    std::filesystem::path root_;
    std::filesystem::path canonicalRoot_;

    struct CachedHash {
        std::uint64_t size;
        std::int64_t seconds;
        std::int64_t nanoseconds;
        std::string hash;
    };
    mutable std::mutex hashMutex_;
    mutable std::map<std::string, CachedHash> hashes_;  // GUARDED_BY(hashMutex_), by absolute path
};

// Lower-cases ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters of UTF-8 text.
std::string lowerCasePath(const std::string& text);

}  // namespace catalogserver
