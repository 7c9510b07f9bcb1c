/*
 * Resolves a scene configuration name to a delegate factory. sceneDelegateClassName walks the
 * property-list dictionary down through the manifest, the configurations and the
 * window-application role. sceneDelegateFromManifest reads the bundle's Info.plist, calls
 * sceneDelegateClassName, and looks the name up in the app's fixed class table. Any step that
 * finds nothing returns nullopt, with the reason in error when the caller gives one.
 */
#include "app/shell/SceneManifest.h"

#include <map>

#include "app/shell/SceneDelegate.h"
#include "platform/services/AppBundle.h"
#include "platform/services/PropertyList.h"

namespace velmora {

namespace {

// The scene delegate classes of the app, by the names a manifest gives them.
const std::map<std::string, SceneDelegateFactory, std::less<>>& sceneDelegateClasses() {
    // Built once, on the first call; std::less<> lets lookups take any string-like key.
    static const std::map<std::string, SceneDelegateFactory, std::less<>> classes = {
        {"SceneDelegate", [] { return std::make_shared<SceneDelegate>(); }},
    };
    return classes;
}

}  // namespace

std::optional<std::string> sceneDelegateClassName(const nlohmann::ordered_json& infoDictionary,
                                                  std::string_view configurationName) {
    const auto manifest = infoDictionary.find("UIApplicationSceneManifest");
    if (manifest == infoDictionary.end() || !manifest->is_object()) return std::nullopt;
    const auto configurations = manifest->find("UISceneConfigurations");
    if (configurations == manifest->end() || !configurations->is_object()) return std::nullopt;
    const auto role = configurations->find("UIWindowSceneSessionRoleApplication");
    if (role == configurations->end() || !role->is_array()) return std::nullopt;
    // The first entry whose name matches decides the result. If its delegate is missing or is not
    // a string, the result is nothing, even when a later entry also matches.
    for (const auto& configuration : *role) {
        // Entries that are not objects are skipped, as are those whose name is another one or is
        // not a string.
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
    // Writes the reason only when the caller gave somewhere to put it.
    auto fail = [&](std::string why) -> std::optional<SceneDelegateFactory> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const auto bundle = platform::AppBundle::main();
    if (!bundle) return fail("no Velmora.app beside the program (VELMORA_APP_BUNDLE names one)");
    const auto plist = bundle->directory() / "Info.plist";
    std::string why;
    const auto info = platform::readPropertyList(plist, &why);
    if (!info) return fail(plist.string() + ": " + why);
    const auto className = sceneDelegateClassName(*info, configurationName);
    if (!className)
        return fail(plist.string() + " names no scene delegate for \"" + std::string(configurationName) + "\"");
    const auto& classes = sceneDelegateClasses();
    const auto found = classes.find(*className);
    // A name absent from sceneDelegateClasses fails; any manifest naming a class other than
    // "SceneDelegate" ends here.
    if (found == classes.end()) return fail("the scene manifest names an unknown class \"" + *className + "\"");
    return found->second;
}

}  // namespace velmora
