#pragma once
// Where Velmora keeps its files.
#include <filesystem>

namespace platform {

// $XDG_DATA_HOME/velmora, else ~/.local/share/velmora; created with mode 0700 on first use.
// VELMORA_DATA_DIR overrides it (tests, several profiles side by side).
std::filesystem::path userDataDirectory();

// The system's temporary folder ($TMPDIR, else /tmp), as the platform's temporary directory.
std::filesystem::path temporaryDirectory();

// Where strings tables, assets, fonts and icons are read from: VELMORA_RESOURCES, else the
// folder "resources" beside the running program (an installed app bundle), else resources/ of
// the source tree the program was built from.
std::filesystem::path resourceDirectory();

// The user's settings file: $VELMORA_SETTINGS, else $XDG_CONFIG_HOME/velmora/settings.json,
// else ~/.config/velmora/settings.json.
std::filesystem::path userSettingsFile();
// The demo's settings (the local catalog server and push service): resources/demo/app-settings.json.
std::filesystem::path demoSettingsFile();
// The settings file the app runs with: userSettingsFile() when $VELMORA_SETTINGS is set or the
// file exists, else demoSettingsFile().
std::filesystem::path appSettingsFile();

// Writes `bytes` to `path` atomically: a temporary file beside it, fsync, then rename.
// `mode` is applied to the new file before the rename. False on any failure (nothing changed).
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);

}  // namespace platform
