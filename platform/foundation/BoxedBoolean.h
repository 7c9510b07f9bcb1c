#pragma once
// Boxed Booleans: a Boolean as an object address, for notification senders that carry a value.
// There is one box per value for the whole process, so a sender compares equal to the box of
// its value. Any thread.
#include <optional>

namespace platform {

inline constexpr bool kBoxedTrue = true;
inline constexpr bool kBoxedFalse = false;

inline const void* boxedBoolean(bool value) { return value ? &kBoxedTrue : &kBoxedFalse; }

// The value in `box`, or nothing when it is not one of the two boxes.
inline std::optional<bool> unboxedBoolean(const void* box) {
    if (box == &kBoxedTrue) return true;
    if (box == &kBoxedFalse) return false;
    return std::nullopt;
}

}  // namespace platform
