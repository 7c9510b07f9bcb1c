#pragma once
// The demo catalog generator: the five content documents in the catalog's wire keys, a preview
// picture and a small real archive for each item, and the game-server list, written into a
// folder tree that the local catalog server serves. The same seed gives byte-identical files.
#include <cstdint>
#include <filesystem>
#include <string>

namespace democatalog {

struct GeneratorOptions {
    std::uint64_t seed = 1;
    int minItems = 40;  // per category
    int maxItems = 60;
    // Items per category when above 0, instead of a count between minItems and maxItems.
    int items = 0;
    // When above 0, only this many pictures per category are painted; the others are the same
    // files under the other items' names (hard links where the file system allows), so that a
    // catalog of many thousand items is written in seconds.
    int distinctPictures = 0;
    int minServers = 24;
    int maxServers = 32;
    int pictureWidth = 600;
    int pictureHeight = 400;
};

struct GenerationResult {
    bool ok = false;
    std::string error;
    int items[4] = {0, 0, 0, 0};  // by category ordinal
    int servers = 0;
};

// Writes into `out`, which must be missing, empty, or an earlier output of this generator
// (marked by the file ".velmora-demo-catalog"); an earlier output's folders are replaced.
GenerationResult generateDemoCatalog(const std::filesystem::path& out, const GeneratorOptions& options);

}  // namespace democatalog
