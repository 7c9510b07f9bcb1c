#include "app/shell/SceneManifest.h"

#include <stdlib.h>

#include <map>
#include <system_error>

#include "app/shell/SceneDelegate.h"
#include "platform/services/PropertyList.h"

namespace velmora {

namespace {

constexpr const char* kBundleName = "Velmora.app";

// The scene delegate classes of the app, by the names a manifest gives them.
const std::map<std::string, SceneDelegateFactory, std::less<>>& sceneDelegateClasses() {
    static const std::map<std::string, SceneDelegateFactory, std::less<>> classes = {
        {"SceneDelegate", [] { return std::make_shared<SceneDelegate>(); }},
    };
    return classes;
}

}  // namespace

std::optional<std::filesystem::path> appBundleDirectory() {
    if (const char* given = ::getenv("VELMORA_APP_BUNDLE"); given && *given) return std::filesystem::path(given);
    std::error_code ec;
    auto folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return std::nullopt;
    for (int up = 0; up < 4 && !folder.empty(); ++up, folder = folder.parent_path()) {
        if (folder.filename() == kBundleName) return folder;
        if (std::filesystem::is_directory(folder / kBundleName, ec)) return folder / kBundleName;
        if (folder == folder.root_path()) break;
    }
    return std::nullopt;
}

std::optional<std::string> sceneDelegateClassName(const nlohmann::ordered_json& infoDictionary,
                                                  std::string_view configurationName) {
    const auto manifest = infoDictionary.find("UIApplicationSceneManifest");
    if (manifest == infoDictionary.end() || !manifest->is_object()) return std::nullopt;
    const auto configurations = manifest->find("UISceneConfigurations");
    if (configurations == manifest->end() || !configurations->is_object()) return std::nullopt;
    const auto role = configurations->find("UIWindowSceneSessionRoleApplication");
    if (role == configurations->end() || !role->is_array()) return std::nullopt;
    for (const auto& configuration : *role) {
        if (!configuration.is_object()) continue;
        const auto name = configuration.find("UISceneConfigurationName");
        const auto delegate = configuration.find("UISceneDelegateClassName");
        if (name == configuration.end() || !name->is_string() || name->get<std::string>() != configurationName)
            continue;
        if (delegate == configuration.end() || !delegate->is_string()) return std::nullopt;
        return delegate->get<std::string>();
    }
    return std::nullopt;
}

std::optional<SceneDelegateFactory> sceneDelegateFromManifest(std::string_view configurationName, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<SceneDelegateFactory> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const auto bundle = appBundleDirectory();
    if (!bundle) return fail("no Velmora.app beside the program (VELMORA_APP_BUNDLE names one)");
    std::string why;
    const auto info = platform::readPropertyList(*bundle / "Info.plist", &why);
    if (!info) return fail((*bundle / "Info.plist").string() + ": " + why);
    const auto className = sceneDelegateClassName(*info, configurationName);
    if (!className)
        return fail((*bundle / "Info.plist").string() + " names no scene delegate for \"" +
                    std::string(configurationName) + "\"");
    const auto& classes = sceneDelegateClasses();
    const auto found = classes.find(*className);
    if (found == classes.end()) return fail("the scene manifest names an unknown class \"" + *className + "\"");
    return found->second;
}

}  // namespace velmora
