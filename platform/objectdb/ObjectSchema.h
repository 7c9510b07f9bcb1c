#pragma once
// Typed object classes of the object database: a class name, its properties in order and the
// string primary key. Schemas are built once by the code that owns the classes (they are
// program constants, never outside input) and handed to ObjectDatabase in its configuration.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/Data.h"

namespace platform {

enum class PropertyType { string, boolean, integer, data };

struct ObjectProperty {
    std::string name;
    PropertyType type = PropertyType::string;
    enum class Optionality { required, optional } optionality = Optionality::required;
};

struct ObjectClassSchema {
    std::string className;
    std::vector<ObjectProperty> properties;
    // Index in `properties` of the primary key; it must be a required string property.
    std::size_t primaryKeyIndex = 0;

    // Index of the property called `name`, or properties.size() when there is none.
    std::size_t indexOf(std::string_view name) const;
};

// A borrowed value for writing one property: nothing (absent), a string, a Boolean, an integer
// or bytes. The referenced characters and bytes must stay alive for the call that takes them.
using ValueRef = std::variant<std::monostate, std::string_view, bool, std::int64_t, std::span<const std::uint8_t>>;

// The values of one object in the order of its class's properties.
using ValueRefs = std::span<const ValueRef>;

}  // namespace platform
