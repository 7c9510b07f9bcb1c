#pragma once
// Decoding of the content documents with the platform decoder's rules:
// - the bytes must be UTF-8 JSON text;
// - outer and inner members are required; the inner member is an array of objects;
// - required item and server members fail on missing, null or another JSON type (a number is
//   neither a string nor a Boolean); "isFavorite" and "imageData" never fail: a value that is
//   not a Boolean, or not a Base64 string, leaves the field absent;
// - `id` is `image` without its last path extension, or `ip` without "." and ":";
// - unknown members are ignored; one failing element rejects the whole document.
// Any thread may call; the functions keep a parser per thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/data/ContentDocuments.h"
#include "app/data/EnhancementDetailScreenTypeEnum.h"

namespace velmora {

// The largest content document the app downloads and the catalog tool reads: far above any
// real catalog (a few megabytes), far below what would strain the device's memory.
inline constexpr std::size_t maximumContentDocumentBytes = std::size_t{64} << 20;

struct DecodingError {
    enum class Kind { dataCorrupted, keyNotFound, valueNotFound, typeMismatch };
    Kind kind = Kind::dataCorrupted;
    std::string document;    // document type, e.g. "MopsJSON"
    std::string codingPath;  // e.g. mods.mods[3]."Last added"; empty for the whole text
    std::string reason;      // e.g. "expected a Boolean, found a number"

    // One line for logs: <document>: <kind> at <codingPath>: <reason>
    std::string description() const;
};

std::string_view kindName(DecodingError::Kind kind);

template <class T>
class DecodeResult {
public:
    DecodeResult(T value) : state_(std::move(value)) {}              // NOLINT: implicit on purpose
    DecodeResult(DecodingError error) : state_(std::move(error)) {}  // NOLINT

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    // Only when !ok().
    const DecodingError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, DecodingError> state_;
};

// The item list of the category's document (mods.mods, mods.cars, tracks.tracks, maps.maps).
DecodeResult<std::vector<MainStruct>> decodeItems(EnhancementDetailScreenTypeEnum category, std::string_view bytes);
// The server list of the servers document (characters.servers).
DecodeResult<std::vector<ServerENT>> decodeServers(std::string_view bytes);

// The typed documents.
DecodeResult<MopsJSON> decodeMopsJSON(std::string_view bytes);
DecodeResult<CarsJSON> decodeCarsJSON(std::string_view bytes);
DecodeResult<TracksJSON> decodeTracksJSON(std::string_view bytes);
DecodeResult<GeographicalInformationDiagramMainJson> decodeGeographicalInformationDiagramMainJson(
    std::string_view bytes);
DecodeResult<ServerJSON> decodeServerJSON(std::string_view bytes);

// The id rules, exposed for the stores' callers and tests.
std::string itemIdFromImage(std::string_view image);
std::string serverIdFromIp(std::string_view ip);

}  // namespace velmora
