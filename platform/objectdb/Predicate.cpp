/*
 * Parses a format of the form "<name> == %@" into a property name and keeps the argument as given.
 * Any other form leaves the name empty, which makes the predicate invalid.
 */
#include "platform/objectdb/Predicate.h"

namespace platform {

namespace {
std::string_view trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}
bool isIdentifier(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        // Digits are accepted only after the first character: "id2" passes and "2id" fails.
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}
}  // namespace

Predicate::Predicate(std::string_view format, std::string argument) : argument_(std::move(argument)) {
    std::size_t op = format.find("==");
    // Only the first "==" is used. For " id == %@ " the right side trims to "%@" and the left side
    // to "id".
    if (op == std::string_view::npos || trim(format.substr(op + 2)) != "%@") return;
    std::string_view name = trim(format.substr(0, op));
    if (isIdentifier(name)) propertyName_ = std::string(name);
}

}  // namespace platform
