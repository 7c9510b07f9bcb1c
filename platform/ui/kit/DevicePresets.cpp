/*
 * Maps preset names to device descriptions and stamps each with the layout direction of a locale's
 * language code.
 */
#include "platform/ui/kit/DevicePresets.h"

#include <cctype>

#include "platform/foundation/LocalizedStrings.h"

namespace platform {

LayoutDirection layoutDirectionForLocale(std::string_view locale) {
    std::string language;
    for (char c : locale) {
        // The language code ends at the first region, encoding or modifier separator and is
        // lowercased, so "AR_eg.UTF-8" becomes "ar". An empty locale gives an empty code and
        // left-to-right.
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* rtl : {"ar", "he", "iw", "fa", "ur"})
        if (language == rtl) return LayoutDirection::rightToLeft;
    return LayoutDirection::leftToRight;
}

std::optional<Device> devicePreset(std::string_view name, std::string_view locale) {
    std::optional<Device> d;
    if (name == "phone")
        d = Device::phone();
    else if (name == "tablet" || name == "pad")
        d = Device::tablet();
    // Unknown names return before any locale is read.
    if (!d) return std::nullopt;
    std::string loc = locale.empty() ? preferredLanguage() : std::string(locale);
    d->layoutDirection = layoutDirectionForLocale(loc);
    return d;
}

std::vector<std::string> devicePresetNames() { return {"phone", "tablet"}; }

}  // namespace platform
