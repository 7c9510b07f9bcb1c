#pragma once
// Dropbox's content_hash: SHA-256 of each 4 MiB block, the digests concatenated, SHA-256 of
// that, in lower-case hex. Stateless helpers; any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace catalogserver {

std::string contentHash(std::string_view bytes);
// Nothing when the file cannot be read.
std::optional<std::string> contentHashOfFile(const std::filesystem::path& file);

}  // namespace catalogserver
