/*
 * Converts an XML property list into an ordered JSON value with libxml2. parsePropertyList parses
 * the text in memory, requires a <plist> root and hands its first child element to valueOf, which
 * recurses through dicts and arrays. The first fault stops the walk and comes back as one error
 * text. readPropertyList loads a whole file and does the same. Ordered JSON keeps dict keys in
 * document order.
 */
#include "platform/services/PropertyList.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

bool named(const xmlNode* n, const char* name) {
    // The element check comes first, so text and comment nodes never match a name.
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

std::string textOf(const xmlNode* n) {
    // The content joins the text of all descendants. The libxml buffer is freed once copied, and a
    // null result gives "".
    xmlChar* text = xmlNodeGetContent(n);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

const xmlNode* nextElement(const xmlNode* n) {
    while (n && n->type != XML_ELEMENT_NODE) n = n->next;
    return n;
}

std::optional<Json> valueOf(const xmlNode* n, std::string& error) {
    if (named(n, "dict")) {
        Json out = Json::object();
        // Keys and values alternate. Setting c to the value makes the next step begin after it. A
        // repeated key keeps its first position with the last value.
        for (const xmlNode* c = nextElement(n->children); c; c = nextElement(c->next)) {
            if (!named(c, "key")) {
                error = "a dict entry without its key";
                return std::nullopt;
            }
            const xmlNode* v = nextElement(c->next);
            if (!v) {
                error = "the key \"" + textOf(c) + "\" has no value";
                return std::nullopt;
            }
            auto value = valueOf(v, error);
            if (!value) return std::nullopt;
            out[textOf(c)] = std::move(*value);
            c = v;
        }
        return out;
    }
    if (named(n, "array")) {
        Json out = Json::array();
        for (const xmlNode* c = nextElement(n->children); c; c = nextElement(c->next)) {
            auto value = valueOf(c, error);
            if (!value) return std::nullopt;
            out.push_back(std::move(*value));
        }
        return out;
    }
    // Dates and data are kept as their raw text, so Base64 comes through as written.
    if (named(n, "string") || named(n, "date") || named(n, "data")) return Json(textOf(n));
    if (named(n, "true")) return Json(true);
    if (named(n, "false")) return Json(false);
    if (named(n, "integer")) {
        const std::string t = textOf(n);
        long long v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole text must be consumed, so "5x", " 5" and "+5" fail, and a value beyond the
        // 64-bit range fails with an out-of-range code.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
            error = "\"" + t + "\" is not a 64-bit integer";
            return std::nullopt;
        }
        return Json(v);
    }
    if (named(n, "real")) {
        const std::string t = textOf(n);
        char* end = nullptr;
        const double v = std::strtod(t.c_str(), &end);
        // Trailing characters after the number fail, e.g. "1.5x". Leading whitespace is accepted
        // by strtod.
        if (t.empty() || *end) {
            error = "\"" + t + "\" is not a number";
            return std::nullopt;
        }
        return Json(v);
    }
    error = std::string("unexpected element <") + reinterpret_cast<const char*>(n->name) + ">";
    return std::nullopt;
}

}  // namespace

std::optional<Json> parsePropertyList(std::string_view xml, std::string* error) {
    std::string why;
    // NONET keeps libxml from loading anything over the network, and NOERROR/NOWARNING keep it
    // from printing. The unique_ptr frees the document on every path.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "Info.plist", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    std::optional<Json> result;
    if (!doc) {
        why = "not well-formed XML";
    } else {
        const xmlNode* root = xmlDocGetRootElement(doc.get());
        if (!root || !named(root, "plist"))
            why = "the root element is not <plist>";
        else if (const xmlNode* top = nextElement(root->children); !top)
            why = "an empty property list";
        else
            result = valueOf(top, why);
    }
    if (!result && error) *error = why;
    return result;
}

std::optional<Json> readPropertyList(const std::filesystem::path& file, std::string* error) {
    // Binary mode hands the bytes to the XML parser unchanged; the whole file is held in memory.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    return parsePropertyList(text.str(), error);
}

}  // namespace platform
