#pragma once
// A query predicate in the platform's format-string form, limited to what the app asks:
// "<property> == %@" with one argument. The argument is always bound as a statement parameter;
// it never becomes part of the SQL text. The property must exist in the queried class.
#include <string>
#include <string_view>

namespace platform {

class Predicate {
public:
    // `format` is a program constant such as "id == %@"; `argument` is the value for %@.
    Predicate(std::string_view format, std::string argument);

    // Empty when the format is not of the supported form.
    const std::string& propertyName() const { return propertyName_; }
    const std::string& argument() const { return argument_; }
    bool isValid() const { return !propertyName_.empty(); }

private:
    std::string propertyName_;
    std::string argument_;
};

}  // namespace platform
