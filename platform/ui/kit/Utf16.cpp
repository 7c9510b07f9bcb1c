/*
 * Converts between UTF-16 unit offsets and UTF-8 byte offsets by walking the string from its start
 * one sequence at a time with sequenceAt, so each call is linear in the text's length. An offset
 * inside a sequence or a surrogate pair rounds down to its start, which keeps every byte offset
 * given to substr on a sequence boundary.
 */
#include "platform/ui/kit/Utf16.h"

#include <algorithm>

namespace platform::utf16 {

namespace {
// Byte length of the UTF-8 sequence starting with `lead` (1 for a stray byte) and its UTF-16 units.
struct Seq {
    std::size_t bytes;
    std::size_t units;
};
Seq sequenceAt(std::string_view text, std::size_t i) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte patterns 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give 1 to 4 bytes; a
    // sequence that is cut off or has a byte that is not 10xxxxxx counts as one byte and one unit.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > text.size()) n = 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return {1, 1};
    return {n, n == 4 ? 2u : 1u};
}
}  // namespace

std::size_t length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        Seq s = sequenceAt(text, i);
        i += s.bytes;
        units += s.units;
    }
    return units;
}

std::size_t byteOffset(std::string_view text, std::size_t units) {
    std::size_t u = 0, i = 0;
    while (i < text.size()) {
        Seq s = sequenceAt(text, i);
        // In "a", a 4-byte character and "b", offset 2 falls inside the pair, so the loop stops at
        // byte 1.
        if (u + s.units > units) break;
        u += s.units;
        i += s.bytes;
    }
    return i;
}

std::size_t unitOffset(std::string_view text, std::size_t bytes) {
    std::size_t u = 0, i = 0;
    while (i < text.size()) {
        Seq s = sequenceAt(text, i);
        if (i + s.bytes > bytes) break;
        u += s.units;
        i += s.bytes;
    }
    return u;
}

std::size_t codePointUnitsAfter(std::string_view text, std::size_t units) {
    std::size_t i = byteOffset(text, units);
    return i < text.size() ? sequenceAt(text, i).units : 0;
}

std::size_t codePointUnitsBefore(std::string_view text, std::size_t units) {
    std::size_t end = byteOffset(text, units);
    std::size_t u = 0, i = 0, last = 0;
    while (i < end) {
        Seq s = sequenceAt(text, i);
        // Remembers the size of the last sequence before the offset: in "a" plus a 4-byte
        // character, offset 3 gives 2.
        last = s.units;
        u += s.units;
        i += s.bytes;
    }
    return last;
}

std::string replacing(std::string_view text, TextRange range, std::string_view replacement) {
    std::size_t a = byteOffset(text, range.location);
    // Taking the max keeps b at least a, so the substr calls below never overlap.
    std::size_t b = std::max(a, byteOffset(text, range.end()));
    std::string out;
    out.reserve(text.size() - (b - a) + replacement.size());
    out.append(text.substr(0, a));
    out.append(replacement);
    out.append(text.substr(b));
    return out;
}

}  // namespace platform::utf16
