#pragma once
// Text positions in UTF-16 code units, the unit the phone toolkit counts text ranges in
// (a character outside the basic plane counts 2), mapped to and from UTF-8 byte offsets.
// Stateless; any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// A range of UTF-16 code units (the platform's text range).
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
    std::size_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

namespace utf16 {

// Length of `text` in UTF-16 code units (malformed bytes count one each).
std::size_t length(std::string_view text);
// The UTF-8 byte offset of UTF-16 offset `units` (clamped to the text; an offset inside a
// surrogate pair moves to the pair's start).
std::size_t byteOffset(std::string_view text, std::size_t units);
// The UTF-16 offset of UTF-8 byte offset `bytes` (clamped; inside a sequence counts its start).
std::size_t unitOffset(std::string_view text, std::size_t bytes);
// The UTF-16 length of the code point that starts at / ends at a UTF-16 offset (0 at the edges).
std::size_t codePointUnitsAfter(std::string_view text, std::size_t units);
std::size_t codePointUnitsBefore(std::string_view text, std::size_t units);
// `text` with the characters in `range` replaced by `replacement`.
std::string replacing(std::string_view text, TextRange range, std::string_view replacement);

}  // namespace utf16
}  // namespace platform
