#include "app/data/JsonNumbers.h"

#include <algorithm>

namespace velmora {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Characters a number token may be made of; the token ends at the first other one.
bool isNumberCharacter(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

}  // namespace

bool isJsonNumber(std::string_view token) {
    std::size_t at = 0;
    auto digits = [&] {
        const std::size_t from = at;
        while (at < token.size() && isDigit(token[at])) ++at;
        return at > from;
    };
    if (at < token.size() && token[at] == '-') ++at;
    if (at < token.size() && token[at] == '0')
        ++at;
    else if (!(at < token.size() && token[at] != '0' && digits()))
        return false;
    if (at < token.size() && token[at] == '.') {
        ++at;
        if (!digits()) return false;
    }
    if (at < token.size() && (token[at] == 'e' || token[at] == 'E')) {
        ++at;
        if (at < token.size() && (token[at] == '+' || token[at] == '-')) ++at;
        if (!digits()) return false;
    }
    return at == token.size();
}

std::optional<std::string> withNumbersAsZero(std::string_view text) {
    std::string out;
    bool changed = false;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            // A string, escapes included, up to its closing quote (or the end of an unfinished one).
            std::size_t end = at + 1;
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
            out.append(text.substr(at, end - at));
            at = end;
        } else if (isDigit(c) || c == '-') {
            std::size_t end = at;
            while (end < text.size() && isNumberCharacter(text[end])) ++end;
            const std::string_view token = text.substr(at, end - at);
            if (isJsonNumber(token) && token != "0") {
                out += '0';
                changed = true;
            } else {
                out.append(token);
            }
            at = end;
        } else {
            out += c;
            ++at;
        }
    }
    if (!changed) return std::nullopt;
    return out;
}

}  // namespace velmora
