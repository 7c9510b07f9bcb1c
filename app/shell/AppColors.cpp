/*
 * Parses hex colour text into platform colours and holds the palette. colorFromHex turns UTF-8
 * into code points, trims non-alphanumerics from both ends, reads the hex digits, and then splits
 * the value by the trimmed length. Each named colour is a function-local static built on its first
 * call.
 */
#include "app/shell/AppColors.h"

#include <glib.h>

#include <cstdint>

namespace velmora {

namespace {

// Unicode code points of UTF-8 text; malformed bytes count as one character each.
std::vector<gunichar> codePoints(std::string_view text) {
    std::vector<gunichar> out;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        // g_utf8_get_char_validated gives -1 for an invalid sequence and -2 for a truncated one.
        // Both become U+FFFD and advance a single byte, so the loop always moves forward.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            out.push_back(0xFFFD);
            ++p;
            continue;
        }
        out.push_back(c);
        p = g_utf8_next_char(p);
    }
    return out;
}

int hexDigit(gunichar c) {
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

}  // namespace

platform::Color colorFromHex(std::string_view hex) {
    std::vector<gunichar> chars = codePoints(hex);
    std::size_t begin = 0, end = chars.size();
    while (begin < end && !g_unichar_isalnum(chars[begin])) ++begin;
    while (end > begin && !g_unichar_isalnum(chars[end - 1])) --end;
    std::uint64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        int d = hexDigit(chars[i]);
        // Reading stops at the first character that is not a hex digit. The switch below still
        // goes by the trimmed length, not by how many digits were read.
        if (d < 0) break;
        value = (value << 4) | std::uint64_t(d);
    }
    std::uint64_t r = 0, g = 0, b = 0, a = 255;
    switch (end - begin) {
    case 3:
        // Each short digit is multiplied by 17, so F becomes 255; "#F80" gives r 255, g 136, b 0.
        r = (value >> 8) * 17;
        g = ((value >> 4) & 0xF) * 17;
        b = (value & 0xF) * 17;
        break;
    case 6:
        r = value >> 16;
        g = (value >> 8) & 0xFF;
        b = value & 0xFF;
        break;
    case 8:
        // With eight characters alpha comes first: "80FF0000" is red with alpha 128/255.
        a = value >> 24;
        r = (value >> 16) & 0xFF;
        g = (value >> 8) & 0xFF;
        b = value & 0xFF;
        break;
    // Any other length leaves r, g and b at 0 and a at 255, giving opaque black.
    default: break;
    }
    return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

const platform::Color& appBackground() {
    // A function-local static is initialized once even under concurrent first calls, which is what
    // lets any thread read these colours.
    static const platform::Color c = colorFromHex("#19141F");
    return c;
}
const platform::Color& surfaceBackground() {
    static const platform::Color c = colorFromHex("#201E24");
    return c;
}
const platform::Color& accentPurple() {
    static const platform::Color c = colorFromHex("#B968FF");
    return c;
}
const platform::Color& primaryText() {
    static const platform::Color c = colorFromHex("#FCFAFE");
    return c;
}
const platform::Color& inactiveGrey() {
    static const platform::Color c = colorFromHex("#CCCCCC");
    return c;
}
const platform::Color& failureRed() {
    static const platform::Color c = colorFromHex("#F93E3E");
    return c;
}
const platform::Color& successGreen() {
    static const platform::Color c = colorFromHex("#41FC48");
    return c;
}
const std::vector<platform::Color>& accentGradient() {
    static const std::vector<platform::Color> colors = {colorFromHex("#6E4EDD"), colorFromHex("#9B5AE2")};
    return colors;
}

}  // namespace velmora
