#pragma once
// Device presets by name ("phone", "tablet") and the layout direction of a locale: the
// right-to-left languages (Arabic, Hebrew, Persian, Urdu) lay out from the right.
// Stateless; any thread.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Device.h"

namespace platform {

// "ar", "he" (and the old "iw"), "fa", "ur", with any region or encoding ("ar_EG.UTF-8").
LayoutDirection layoutDirectionForLocale(std::string_view locale);
// The preset of that name with the locale's layout direction, or nothing for an unknown name.
// An empty locale takes the language of the environment.
std::optional<Device> devicePreset(std::string_view name, std::string_view locale = {});
std::vector<std::string> devicePresetNames();

}  // namespace platform
