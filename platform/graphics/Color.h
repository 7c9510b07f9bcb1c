/*
 * A plain colour value with constructors from doubles or bytes, conversion back to bytes, and
 * linear blending.
 */
#pragma once
// An sRGB colour with straight (not premultiplied) components in 0...1. Value; any thread.
#include <cstdint>

namespace platform {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static Color rgba8(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
        // Bytes map by division by 255, so 122 becomes about 0.478 and 255 becomes exactly 1.
        return {r / 255.0, g / 255.0, b / 255.0, a / 255.0};
    }
    static Color white(double w = 1, double a = 1) { return {w, w, w, a}; }
    static Color clear() { return {}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color systemBlue() { return rgba8(0, 122, 255); }
    static Color gray() { return {0.5, 0.5, 0.5, 1}; }

    Color withAlphaComponent(double a) const { return {red, green, blue, a}; }
    bool isClear() const { return alpha <= 0; }
    // Components rounded to 0...255.
    std::uint8_t red8() const { return to8(red); }
    std::uint8_t green8() const { return to8(green); }
    std::uint8_t blue8() const { return to8(blue); }
    std::uint8_t alpha8() const { return to8(alpha); }
    // Linear blend: t = 0 gives this colour, 1 gives `to`.
    Color interpolated(const Color& to, double t) const {
        // t is not clamped, so values outside 0...1 extrapolate and can leave the component range.
        return {red + (to.red - red) * t, green + (to.green - green) * t, blue + (to.blue - blue) * t,
                alpha + (to.alpha - alpha) * t};
    }
    // Doubles are compared exactly, so colours that differ only by rounding are unequal.
    friend bool operator==(const Color&, const Color&) = default;

private:
    static std::uint8_t to8(double v) {
        // Out-of-range inputs clamp before rounding half up. For example, 0.5 gives 127.5 + 0.5,
        // truncated to 128, and 1.2 gives 255.
        double c = v < 0 ? 0 : (v > 1 ? 1 : v);
        return static_cast<std::uint8_t>(c * 255.0 + 0.5);
    }
};

}  // namespace platform
