#pragma once
// The app's bundle as the platform sees it: a folder "<Name>.app" holding the app's property
// list (Info.plist) and its extensions (PlugIns/<Name>.appex, each with its own Info.plist and
// executable).
//
// The running app's bundle is $VELMORA_APP_BUNDLE, else the "Velmora.app" the executable lies
// in, beside or below one of the three folders above it (the build tree puts it at the top).
// Any thread; reads the disk on each call.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct ExtensionBundle {
    std::filesystem::path directory;
    std::filesystem::path executable;
    std::string pointIdentifier;
};

class AppBundle {
public:
    explicit AppBundle(std::filesystem::path directory) : directory_(std::move(directory)) {}
    static std::optional<AppBundle> main();

    const std::filesystem::path& directory() const { return directory_; }
    // The app's Info.plist as JSON; an empty object when it is missing or unreadable.
    nlohmann::ordered_json infoDictionary() const;
    // A string of the property list, or nothing.
    std::optional<std::string> infoString(const std::string& key) const;
    // The extensions in PlugIns/ whose property list names `pointIdentifier`, by folder name.
    std::vector<ExtensionBundle> extensions(const std::string& pointIdentifier) const;

private:
    std::filesystem::path directory_;
};

}  // namespace platform
