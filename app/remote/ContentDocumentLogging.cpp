/*
 * Builds the text of the content-download log lines: quoted strings, byte counts, optional errors,
 * a full dump of a cars document and the platform wording for decoding errors. The two log
 * functions pick their wording from DocumentLogStyle and write each line through platform::log.
 */
#include "app/remote/ContentDocumentLogging.h"

#include "platform/foundation/Log.h"

namespace velmora {

namespace {

// Only quote, backslash, newline, carriage return and tab are escaped; every other byte is copied
// as is. For example, a"b becomes "a\"b".
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

std::string describeItem(std::string_view type, const MainStruct& item) {
    std::string out(type);
    out += "(id: " + quoted(item.id) + ", image: " + quoted(item.image) + ", title: " + quoted(item.title) +
           ", description: " + quoted(item.description) + ", file: " + quoted(item.file) +
           ", isLastAdded: " + (item.isLastAdded ? "true" : "false") + ", isFavorite: ";
    // Optional fields print as Optional(value) or nil; imageData shows only its size, for example
    // Optional(1234 bytes).
    out += item.isFavorite ? std::string("Optional(") + (*item.isFavorite ? "true" : "false") + ")" : "nil";
    out += ", imageData: ";
    out += item.imageData ? "Optional(" + describeBytes(*item.imageData) + ")" : "nil";
    return out + ")";
}

}  // namespace

std::string describeBytes(const platform::Data& bytes) { return std::to_string(bytes.size()) + " bytes"; }

std::string describeOptional(const std::optional<platform::CallError>& error) {
    return error ? "Optional(" + error->description() + ")" : "nil";
}

std::string describeDocument(const CarsJSON& document) {
    std::string out = "CarsJSON(mods: Cars(cars: [";
    for (size_t i = 0; i < document.mods.cars.size(); ++i) {
        // A separator goes before every element except the first, so an empty list prints as [].
        if (i) out += ", ";
        out += describeItem("NewCar", document.mods.cars[i]);
    }
    return out + "]))";
}

std::string localizedDescription(const DecodingError& error) {
    // keyNotFound and valueNotFound share the "missing" sentence; typeMismatch and dataCorrupted
    // fall through to the "correct format" sentence.
    switch (error.kind) {
    case DecodingError::Kind::keyNotFound:
    case DecodingError::Kind::valueNotFound: return "The data couldn\u2019t be read because it is missing.";
    case DecodingError::Kind::typeMismatch:
    case DecodingError::Kind::dataCorrupted: break;
    }
    return "The data couldn\u2019t be read because it isn\u2019t in the correct format.";
}

void logDocumentDownloadFailure(DocumentLogStyle style, const std::optional<platform::CallError>& error) {
    const std::string prefix =
        style == DocumentLogStyle::tracks ? " Error downloading file: " : "Error downloading file: ";
    platform::log(prefix + describeOptional(error));
    // The second line is written only for the cars style, and only when an error is present.
    if (style == DocumentLogStyle::cars && error) platform::log("Detailed error: " + error->description());
}

void logDocumentDecodingError(DocumentLogStyle style, const DecodingError& error) {
    // The mods style logs the error's own description; every other style logs the localized
    // sentence.
    platform::log("JSON Serialization error: " +
                  (style == DocumentLogStyle::mods ? error.description() : localizedDescription(error)));
}

}  // namespace velmora
