/*
 * Decodes the app's JSON content documents into records with simdjson. Item documents (four
 * categories sharing MainStruct) go first to the one-pass on-demand decoder. When that decoder
 * declines, decodeList parses the whole text into a DOM, walks root.outer.inner and decodes each
 * array element. It stops at the first failure with a DecodingError that names the document, the
 * kind, the coding path and the reason. Server documents always take the DOM route. The id helpers
 * and DecodingError's text are used by the decoders here and are also public.
 */
#include "app/data/ContentDocumentDecoder.h"

#include <optional>

#include <simdjson.h>

#include "app/data/JsonNumbers.h"
#include "app/data/OnDemandItemDecoding.h"
#include "app/data/SharedString.h"
#include "platform/foundation/Base64.h"

namespace velmora {

namespace dom = simdjson::dom;
using Kind = DecodingError::Kind;

namespace {

// Each shape is the type name used in errors, the root member and the array inside it. For
// example, a cars document is {"mods": {"cars": [ ... ]}} and its list path is mods.cars.
constexpr DocumentShape kMopsShape{"MopsJSON", "mods", "mods"};
constexpr DocumentShape kCarsShape{"CarsJSON", "mods", "cars"};
constexpr DocumentShape kTracksShape{"TracksJSON", "tracks", "tracks"};
constexpr DocumentShape kMapsShape{"GeographicalInformationDiagramMainJson", "maps", "maps"};
constexpr DocumentShape kServersShape{"ServerJSON", "characters", "servers"};

// One parser per thread: its buffers are reused from document to document.
dom::parser& threadParser() {
    // The elements a parse returns live in this parser, so they stay valid only until the same
    // thread parses again.
    thread_local dom::parser parser;
    return parser;
}

const char* typeText(dom::element_type type) {
    switch (type) {
    case dom::element_type::ARRAY: return "an array";
    case dom::element_type::OBJECT: return "an object";
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE: return "a number";
    case dom::element_type::STRING: return "a string";
    case dom::element_type::BOOL: return "a Boolean";
    case dom::element_type::NULL_VALUE: return "null";
    }
    // Reached only for a type value outside the listed cases.
    return "an unknown value";
}

// For example, prefix mods.cars[2] and member title give mods.cars[2]["title"].
std::string memberPath(std::string_view prefix, std::string_view member) {
    std::string path(prefix);
    path += "[\"";
    path += member;
    path += "\"]";
    return path;
}

// Builds the error for a required member of `expectedType` that is missing (null element) or
// of another type; nothing when it is fine.
// `path` makes the coding path only when an error needs it.
template <class MakePath>
std::optional<DecodingError> checkRequired(const std::optional<dom::element>& value, dom::element_type expectedType,
                                           const char* expectedText, const char* document, MakePath&& path,
                                           std::string_view member) {
    // Three outcomes, checked in order. An absent member gives keyNotFound, JSON null gives
    // valueNotFound, and any other wrong type gives typeMismatch naming both types, such as
    // "expected a string, found a number".
    if (!value)
        return DecodingError{Kind::keyNotFound, document, path(),
                             "no value for the required member \"" + std::string(member) + "\""};
    dom::element_type type = value->type();
    if (type == expectedType) return std::nullopt;
    if (type == dom::element_type::NULL_VALUE)
        return DecodingError{Kind::valueNotFound, document, path(),
                             std::string("expected ") + expectedText + ", found null"};
    return DecodingError{Kind::typeMismatch, document, path(),
                         std::string("expected ") + expectedText + ", found " + typeText(type)};
}

// Last occurrence wins when a member name repeats.
std::optional<dom::element> member(dom::object object, std::string_view key) {
    // Scans every member; returns nothing when the name is absent.
    std::optional<dom::element> found;
    for (dom::key_value_pair field : object)
        if (field.key == key) found = field.value;
    return found;
}

std::string_view stringOf(const dom::element& element) {
    return element.get_string().value_unsafe();  // callers checked the type
}

struct ItemMembers {
    std::optional<dom::element> image, title, description, file, isLastAdded, isFavorite, imageData;
};

// `texts` receives the item's strings; the records of one document share its block.
std::optional<DecodingError> decodeItem(dom::element element, const ItemKeySet& keys, const char* document,
                                        const std::string& listPath, std::size_t index, SharedString::Buffer& texts,
                                        MainStruct& record) {
    // Built only when an error needs it; for example, list mods.cars and index 4 give
    // mods.cars[4].
    auto elementPath = [&] { return listPath + "[" + std::to_string(index) + "]"; };
    dom::object object;
    // get() returns a nonzero error code when the element is not an object.
    if (element.get_object().get(object))
        return DecodingError{Kind::typeMismatch, document, elementPath(),
                             std::string("expected an object, found ") + typeText(element.type())};
    ItemMembers m;
    // One pass over the fields fills the members named by the category's keys plus the three fixed
    // ones. Unknown members are ignored, and a repeated name keeps its last value.
    for (dom::key_value_pair field : object) {
        std::string_view key = field.key;
        if (key == keys.image)
            m.image = field.value;
        else if (key == keys.title)
            m.title = field.value;
        else if (key == keys.description)
            m.description = field.value;
        else if (key == keys.file)
            m.file = field.value;
        else if (key == ItemKeySet::isLastAdded)
            m.isLastAdded = field.value;
        else if (key == ItemKeySet::isFavorite)
            m.isFavorite = field.value;
        else if (key == ItemKeySet::imageData)
            m.imageData = field.value;
    }
    // The four required strings are checked in the order image, title, description, file, so the
    // first bad one in that order decides the error.
    const struct {
        const std::optional<dom::element>& value;
        std::string_view key;
        SharedString* target;
    } strings[] = {{m.image, keys.image, &record.image},
                   {m.title, keys.title, &record.title},
                   {m.description, keys.description, &record.description},
                   {m.file, keys.file, &record.file}};
    for (const auto& s : strings) {
        if (auto error = checkRequired(
                s.value, dom::element_type::STRING, "a string", document,
                [&] { return memberPath(elementPath(), s.key); }, s.key))
            return error;
        *s.target = texts.append(stringOf(*s.value));
        // The id is the image path up to its last extension dot, taken from the same shared text;
        // for example, image previews/car_12.png gives id previews/car_12.
        if (s.target == &record.image) record.id = record.image.substr(0, itemIdLength(record.image));
    }
    // isLastAdded is required and must be a Boolean; if it is absent, the item fails just as it
    // would for a missing string.
    if (auto error = checkRequired(
            m.isLastAdded, dom::element_type::BOOL, "a Boolean", document,
            [&] { return memberPath(elementPath(), ItemKeySet::isLastAdded); }, ItemKeySet::isLastAdded))
        return error;
    record.isLastAdded = m.isLastAdded->get_bool().value_unsafe();
    // isFavorite is optional: if it is missing or not a Boolean, the record's value is left
    // unchanged.
    if (m.isFavorite && m.isFavorite->type() == dom::element_type::BOOL)
        record.isFavorite = m.isFavorite->get_bool().value_unsafe();
    // imageData is optional too: a non-string, or text that does not decode as Base64, leaves the
    // record's image data unchanged.
    if (m.imageData && m.imageData->type() == dom::element_type::STRING) {
        if (auto bytes = platform::base64Decode(stringOf(*m.imageData)))
            record.imageData = platform::Data(std::move(*bytes));
    }
    return std::nullopt;
}

// Servers need title, region and ip, all strings, checked in that order; other members are
// ignored.
std::optional<DecodingError> decodeServer(dom::element element, const char* document, const std::string& listPath,
                                          std::size_t index, ServerENT& record) {
    auto elementPath = [&] { return listPath + "[" + std::to_string(index) + "]"; };
    dom::object object;
    if (element.get_object().get(object))
        return DecodingError{Kind::typeMismatch, document, elementPath(),
                             std::string("expected an object, found ") + typeText(element.type())};
    std::optional<dom::element> title, region, ip;
    for (dom::key_value_pair field : object) {
        if (field.key == ServerEntityKeys::title)
            title = field.value;
        else if (field.key == ServerEntityKeys::region)
            region = field.value;
        else if (field.key == ServerEntityKeys::ip)
            ip = field.value;
    }
    const struct {
        const std::optional<dom::element>& value;
        std::string_view key;
        std::string* target;
    } strings[] = {{title, ServerEntityKeys::title, &record.title},
                   {region, ServerEntityKeys::region, &record.region},
                   {ip, ServerEntityKeys::ip, &record.ip}};
    for (const auto& s : strings) {
        if (auto error = checkRequired(
                s.value, dom::element_type::STRING, "a string", document,
                [&] { return memberPath(elementPath(), s.key); }, s.key))
            return error;
        *s.target = stringOf(*s.value);
    }
    record.id = serverIdFromIp(record.ip);
    return std::nullopt;
}

// Parses `bytes`, walks to outer.inner and decodes each element with `decodeElement`.
template <class Element, class DecodeElement>
std::optional<DecodingError> decodeList(std::string_view bytes, const DocumentShape& shape, std::vector<Element>& out,
                                        DecodeElement&& decodeElement) {
    // The platform decoder reads UTF-8 text with or without a byte order mark.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    dom::element root;
    // The byte order mark, if any, was stripped above, so the parser sees plain JSON.
    auto error = threadParser().parse(bytes.data(), bytes.size()).get(root);
    // Numbers beyond 64 bits or a double: the platform decoder takes them, and no member is read
    // as a number (JsonNumbers.h).
    std::optional<std::string> tamed;
    // Retried once, and only after a number error, on a copy made by withNumbersAsZero; when that
    // gives nothing, the first error stands.
    if (error == simdjson::NUMBER_ERROR && (tamed = withNumbersAsZero(bytes)))
        error = threadParser().parse(tamed->data(), tamed->size()).get(root);
    // Any failure left after that is reported as dataCorrupted with an empty coding path, carrying
    // simdjson's own message.
    if (error)
        return DecodingError{Kind::dataCorrupted, shape.typeName, "",
                             std::string("the data is not valid UTF-8 JSON: ") + simdjson::error_message(error)};
    const std::string outerPath(shape.outer);
    const std::string listPath = outerPath + "." + std::string(shape.inner);
    dom::object rootObject, outerObject;
    dom::array list;
    // A root that is not an object also fails with an empty path.
    if (root.get_object().get(rootObject))
        return DecodingError{Kind::typeMismatch, shape.typeName, "",
                             std::string("expected an object, found ") + typeText(root.type())};
    std::optional<dom::element> outer = member(rootObject, shape.outer);
    // The outer member must be an object and the inner one an array; errors carry paths such as
    // mods or mods.cars.
    if (auto error = checkRequired(
            outer, dom::element_type::OBJECT, "an object", shape.typeName, [&] { return outerPath; }, shape.outer))
        return error;
    outerObject = outer->get_object().value_unsafe();
    std::optional<dom::element> inner = member(outerObject, shape.inner);
    if (auto error = checkRequired(
            inner, dom::element_type::ARRAY, "an array", shape.typeName, [&] { return listPath; }, shape.inner))
        return error;
    list = inner->get_array().value_unsafe();
    // Reserving the element count means emplace_back does not reallocate during the loop.
    out.reserve(list.size());
    std::size_t index = 0;
    for (dom::element element : list) {
        // Each element is decoded into a freshly appended record. On the first failure the whole
        // output is cleared, so callers never get a partial list. The index in the path counts
        // from zero.
        if (auto error = decodeElement(element, shape.typeName, listPath, index, out.emplace_back())) {
            out.clear();
            return error;
        }
        ++index;
    }
    return std::nullopt;
}

template <class Record>
std::optional<DecodingError> decodeItemListWithFullParse(std::string_view bytes, const DocumentShape& shape,
                                                         const ItemKeySet& keys, std::vector<Record>& out) {
    // The unescaped strings of a document are never longer than its text.
    SharedString::Buffer texts(bytes.size());
    return decodeList(
        bytes, shape, out,
        [&](dom::element element, const char* document, const std::string& listPath, std::size_t index,
            Record& record) { return decodeItem(element, keys, document, listPath, index, texts, record); });
}

// Well-formed documents take the one-pass decoder; anything it declines is decoded again with
// the full parse, which has the last word and says what failed and where.
template <class Record>
std::optional<DecodingError> decodeItemList(std::string_view bytes, const DocumentShape& shape, const ItemKeySet& keys,
                                            std::vector<Record>& out) {
    // When the on-demand decoder reports success, its output is taken as it is; otherwise the full
    // parse runs, and its result or its error is final.
    if (decodeItemsOnDemand(bytes, shape, keys, out)) return std::nullopt;
    return decodeItemListWithFullParse(bytes, shape, keys, out);
}

std::optional<DecodingError> decodeServerList(std::string_view bytes, std::vector<ServerENT>& out) {
    return decodeList(bytes, kServersShape, out, decodeServer);
}

}  // namespace

// The last return covers kind values outside the listed cases.
std::string_view kindName(DecodingError::Kind kind) {
    switch (kind) {
    case Kind::dataCorrupted: return "dataCorrupted";
    case Kind::keyNotFound: return "keyNotFound";
    case Kind::valueNotFound: return "valueNotFound";
    case Kind::typeMismatch: return "typeMismatch";
    }
    return "dataCorrupted";
}

// For example: CarsJSON: keyNotFound at mods.cars[0]["title"]: no value for the required member
// "title". Errors with an empty coding path leave out the " at " part.
std::string DecodingError::description() const {
    std::string text = document + ": " + std::string(kindName(kind));
    if (!codingPath.empty()) text += " at " + codingPath;
    return text + ": " + reason;
}

// Only a dot in the last path component counts. a/b.png gives 3; a/b.tar.gz gives 7 (a/b.tar);
// dir.v2/file has no dot after the slash and gives its full length, 11.
std::size_t itemIdLength(std::string_view image) {
    std::size_t slash = image.rfind('/');
    std::size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = image.rfind('.');
    if (dot == std::string_view::npos || dot < componentStart) return image.size();
    return dot;
}

std::string itemIdFromImage(std::string_view image) { return std::string(image.substr(0, itemIdLength(image))); }

std::string serverIdFromIp(std::string_view ip) {
    std::string id;
    id.reserve(ip.size());
    for (char c : ip)
        if (c != '.' && c != ':') id.push_back(c);
    return id;
}

namespace {

struct ItemDocument {
    const DocumentShape& shape;
    const ItemKeySet& keys;
};

// Binds a category to its document shape and key set; the maps shape is returned for the last
// listed category and for any value outside the enum's cases.
ItemDocument itemDocumentOf(EnhancementDetailScreenTypeEnum category) {
    switch (category) {
    case EnhancementDetailScreenTypeEnum::mops: return {kMopsShape, MopssesCodingCustomKeys};
    case EnhancementDetailScreenTypeEnum::cars: return {kCarsShape, NewCarableCodinkKey};
    case EnhancementDetailScreenTypeEnum::tracks: return {kTracksShape, TracksKeyForDecodable};
    case EnhancementDetailScreenTypeEnum::сartographic: break;
    }
    return {kMapsShape, CodingMapsCustomKey};
}

}  // namespace

// Items take the on-demand route first; decodeItemsWithFullParse below skips that route and goes
// straight to the DOM decoder.
DecodeResult<std::vector<MainStruct>> decodeItems(EnhancementDetailScreenTypeEnum category, std::string_view bytes) {
    const ItemDocument document = itemDocumentOf(category);
    std::vector<MainStruct> items;
    if (auto error = decodeItemList(bytes, document.shape, document.keys, items)) return std::move(*error);
    return items;
}

DecodeResult<std::vector<MainStruct>> decodeItemsWithFullParse(EnhancementDetailScreenTypeEnum category,
                                                               std::string_view bytes) {
    const ItemDocument document = itemDocumentOf(category);
    std::vector<MainStruct> items;
    if (auto error = decodeItemListWithFullParse(bytes, document.shape, document.keys, items)) return std::move(*error);
    return items;
}

// Servers always go through the DOM decoder.
DecodeResult<std::vector<ServerENT>> decodeServers(std::string_view bytes) {
    std::vector<ServerENT> servers;
    if (auto error = decodeServerList(bytes, servers)) return std::move(*error);
    return servers;
}

// The typed decoders fill the nested list of a default-constructed document and return the
// document only when every element decoded.
DecodeResult<MopsJSON> decodeMopsJSON(std::string_view bytes) {
    MopsJSON document;
    if (auto error = decodeItemList(bytes, kMopsShape, MopssesCodingCustomKeys, document.mods.mods))
        return std::move(*error);
    return document;
}

DecodeResult<CarsJSON> decodeCarsJSON(std::string_view bytes) {
    CarsJSON document;
    if (auto error = decodeItemList(bytes, kCarsShape, NewCarableCodinkKey, document.mods.cars))
        return std::move(*error);
    return document;
}

DecodeResult<TracksJSON> decodeTracksJSON(std::string_view bytes) {
    TracksJSON document;
    if (auto error = decodeItemList(bytes, kTracksShape, TracksKeyForDecodable, document.tracks.tracks))
        return std::move(*error);
    return document;
}

DecodeResult<GeographicalInformationDiagramMainJson> decodeGeographicalInformationDiagramMainJson(
    std::string_view bytes) {
    GeographicalInformationDiagramMainJson document;
    if (auto error = decodeItemList(bytes, kMapsShape, CodingMapsCustomKey, document.maps.maps))
        return std::move(*error);
    return document;
}

DecodeResult<ServerJSON> decodeServerJSON(std::string_view bytes) {
    ServerJSON document;
    if (auto error = decodeServerList(bytes, document.characters.servers)) return std::move(*error);
    return document;
}

}  // namespace velmora
