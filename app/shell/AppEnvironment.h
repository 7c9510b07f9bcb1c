#pragma once
// What a run of the app starts with before any screen: the Dropbox account's settings and the
// app's shared services on them.
//
// Settings: $VELMORA_SETTINGS, else $XDG_CONFIG_HOME/velmora/settings.json
// (~/.config/velmora/settings.json), else the demo catalog's resources/demo/app-settings.json
// (RemoteContentSettings::resolve). The store and the user defaults live in the data folder
// (platform::userDataDirectory(): $VELMORA_DATA_DIR, else $XDG_DATA_HOME/velmora).
//
// Main thread only.
#include <filesystem>
#include <optional>
#include <ostream>

#include "app/remote/RemoteContentSettings.h"

namespace velmora {

class AppEnvironment {
public:
    // Resolves the settings and hands them to the shared Dropbox controller; nothing, with a
    // line on `err`, when the settings file cannot be used.
    static std::optional<AppEnvironment> prepare(std::ostream& err);

    // At launch: the first access-token request and the connectivity monitor, whose polls
    // retry the session once a second while the network is there. Later calls only ask for a
    // token again (a no-op once there is a client).
    void startServices() const;

    const std::filesystem::path& settingsFile() const { return settingsFile_; }
    std::filesystem::path dataDirectory() const;

private:
    std::filesystem::path settingsFile_;
};

}  // namespace velmora
