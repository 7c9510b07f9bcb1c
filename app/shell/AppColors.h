#pragma once
// The app's palette: colours from hexadecimal text (colorFromHex), the named colours and the
// two-colour accentGradient. Named colours are made once, on first use, and are immutable;
// any thread may read them.
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"

namespace velmora {

// Never fails: text is trimmed of non-alphanumerics at both ends and read as hex digits; 3, 6
// or 8 characters (RGB, RRGGBB, AARRGGBB) give a colour, any other length opaque black.
platform::Color colorFromHex(std::string_view hex);

const platform::Color& appBackground();      // "#19141F"
const platform::Color& surfaceBackground();  // "#201E24"
const platform::Color& accentPurple();       // "#B968FF"
const platform::Color& primaryText();        // "#FCFAFE"
const platform::Color& inactiveGrey();       // "#CCCCCC"
const platform::Color& failureRed();         // "#F93E3E"
const platform::Color& successGreen();       // "#41FC48"
// "#6E4EDD" then "#9B5AE2".
const std::vector<platform::Color>& accentGradient();

}  // namespace velmora
