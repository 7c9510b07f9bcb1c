#pragma once
// A read-only view of one stored object while the database hands it out. Valid only inside the
// callback that receives it; copy what you keep. Columns are the class's properties in order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

struct sqlite3_stmt;

namespace platform {

class ObjectReader {
public:
    explicit ObjectReader(sqlite3_stmt* statement) : statement_(statement) {}

    std::string_view stringView(std::size_t property) const;
    std::string string(std::size_t property) const { return std::string(stringView(property)); }
    bool boolean(std::size_t property) const;
    std::int64_t integer(std::size_t property) const;
    bool isAbsent(std::size_t property) const;
    // Nothing when the property is absent; an empty Data for stored empty bytes.
    std::optional<Data> data(std::size_t property) const;

private:
    sqlite3_stmt* statement_;
};

}  // namespace platform
