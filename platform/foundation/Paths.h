#pragma once
// Where Velmora keeps its files.
#include <filesystem>

namespace platform {

// $XDG_DATA_HOME/velmora, else ~/.local/share/velmora; created with mode 0700 on first use.
// VELMORA_DATA_DIR overrides it (tests, several profiles side by side).
std::filesystem::path userDataDirectory();

// The system's temporary folder ($TMPDIR, else /tmp), as the platform's temporary directory.
std::filesystem::path temporaryDirectory();

// resources/ of the source tree (or VELMORA_RESOURCES): strings tables, assets, fonts.
std::filesystem::path resourceDirectory();

// Writes `bytes` to `path` atomically: a temporary file beside it, fsync, then rename.
// `mode` is applied to the new file before the rename. False on any failure (nothing changed).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);

}  // namespace platform
