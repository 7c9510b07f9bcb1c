#pragma once
// The scene manifest of the app's property list (Velmora.app/Info.plist): the scene delegate
// class each scene configuration names, and the app's own table of those classes by name.
// The app's bundle is the platform's (platform::AppBundle::main()).
// Any thread; reads the disk on each call.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/ui/kit/Application.h"

namespace velmora {

// The class name of `configurationName` under the window-application role, or nothing.
std::optional<std::string> sceneDelegateClassName(const nlohmann::ordered_json& infoDictionary,
                                                  std::string_view configurationName);

using SceneDelegateFactory = std::function<std::shared_ptr<platform::WindowSceneDelegate>()>;

// The scene delegate factory the bundle's manifest names for `configurationName`; nothing, with
// the reason in `error`, when the property list is missing or unreadable, names no class, or
// names one the app does not have.
std::optional<SceneDelegateFactory> sceneDelegateFromManifest(std::string_view configurationName, std::string* error);

}  // namespace velmora
