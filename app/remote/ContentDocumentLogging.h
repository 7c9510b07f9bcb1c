#pragma once
// The content documents as the file operations see them: how each is decoded and which log
// lines its download writes, plus the textual forms those lines use.
//
// | document        | before decoding              | decoding error                        | after decoding       |
// download failure | | mods            | " Downloaded data json: " N  | "JSON Serialization error: " + text   | - |
// "Error downloading file: " + optional error | | cars            | -                            | "JSON Serialization
// error: " + localized | "Downloaded JSON: " + document | as mods, then "Detailed error: " + error | | tracks | - |
// "JSON Serialization error: " + localized | -                 | " Error downloading file: " (leading space) | | maps,
// servers   | -                            | "JSON Serialization error: " + localized | -                 | as mods |
#include <optional>
#include <string>
#include <string_view>

#include "app/data/ContentDocumentDecoder.h"
#include "app/data/ContentDocuments.h"
#include "platform/dropbox/CallError.h"
#include "platform/foundation/Data.h"

namespace velmora {

enum class DocumentLogStyle { mods, cars, tracks, plain };

template <class Document>
struct ContentDocumentTraits;

template <>
struct ContentDocumentTraits<MopsJSON> {
    static constexpr DocumentLogStyle logStyle = DocumentLogStyle::mods;
    static DecodeResult<MopsJSON> decode(std::string_view bytes) { return decodeMopsJSON(bytes); }
};
template <>
struct ContentDocumentTraits<CarsJSON> {
    static constexpr DocumentLogStyle logStyle = DocumentLogStyle::cars;
    static DecodeResult<CarsJSON> decode(std::string_view bytes) { return decodeCarsJSON(bytes); }
};
template <>
struct ContentDocumentTraits<TracksJSON> {
    static constexpr DocumentLogStyle logStyle = DocumentLogStyle::tracks;
    static DecodeResult<TracksJSON> decode(std::string_view bytes) { return decodeTracksJSON(bytes); }
};
template <>
struct ContentDocumentTraits<GeographicalInformationDiagramMainJson> {
    static constexpr DocumentLogStyle logStyle = DocumentLogStyle::plain;
    static DecodeResult<GeographicalInformationDiagramMainJson> decode(std::string_view bytes) {
        return decodeGeographicalInformationDiagramMainJson(bytes);
    }
};
template <>
struct ContentDocumentTraits<ServerJSON> {
    static constexpr DocumentLogStyle logStyle = DocumentLogStyle::plain;
    static DecodeResult<ServerJSON> decode(std::string_view bytes) { return decodeServerJSON(bytes); }
};

// "1234 bytes".
std::string describeBytes(const platform::Data& bytes);
// "Optional(<description>)" or "nil".
std::string describeOptional(const std::optional<platform::CallError>& error);
// The whole decoded document, e.g. CarsJSON(mods: Cars(cars: [NewCar(id: "a", ...)])).
std::string describeDocument(const CarsJSON& document);
// The platform's wording for a decoding error: "The data couldn’t be read because it is
// missing." or "... because it isn’t in the correct format."
std::string localizedDescription(const DecodingError& error);

void logDocumentDownloadFailure(DocumentLogStyle style, const std::optional<platform::CallError>& error);
void logDocumentDecodingError(DocumentLogStyle style, const DecodingError& error);

}  // namespace velmora
