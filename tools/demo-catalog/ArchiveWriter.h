#pragma once
// Writes small, real .zip archives with libarchive. Entries carry fixed times and owners, so the
// same entries give byte-identical archives.
#include <string>
#include <vector>

namespace democatalog {

struct ArchiveEntry {
    std::string name;  // path inside the archive, "/"-separated
    std::string bytes;
};

// The archive's bytes; empty on failure.
std::string makeZip(const std::vector<ArchiveEntry>& entries);

}  // namespace democatalog
