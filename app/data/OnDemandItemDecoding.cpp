#include "app/data/OnDemandItemDecoding.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/data/JsonNumbers.h"
#include "app/data/SharedString.h"
#include "platform/foundation/Base64.h"

#include <simdjson.h>

namespace velmora {

namespace od = simdjson::ondemand;

namespace {

// Deeper unknown values are left to the full decoder (which applies the parser's own limit).
constexpr int kMaxDepth = 256;

od::parser& threadParser() {
    thread_local od::parser parser;
    return parser;
}

// Matches a field's key against a fixed set of member names. A key without escapes is compared
// as it stands in the text, together with its closing quote, in two 8-byte words for names of
// up to 15 bytes (the parser's padding makes reading past a short key safe); only a key with an
// escape is unescaped first.
template <std::size_t N>
class KeyMatcher {
public:
    explicit KeyMatcher(const std::array<std::string_view, N>& names) : names_(names) {
        for (std::size_t i = 0; i < N; ++i) {
            if (names[i].size() >= sizeof(Words)) continue;
            char text[sizeof(Words)] = {};
            char mask[sizeof(Words)] = {};
            std::memcpy(text, names[i].data(), names[i].size());
            text[names[i].size()] = '"';
            std::memset(mask, 0xFF, names[i].size() + 1);
            std::memcpy(&patterns_[i].text, text, sizeof text);
            std::memcpy(&patterns_[i].mask, mask, sizeof mask);
        }
    }

    // The index of the field's key in `names`, trying `first` first (members mostly come in the
    // same order); N for another key, -1 when the key cannot be read.
    int match(od::field& field, std::size_t first = 0) const {
        const char* const raw = field.key().raw();
        Words words;
        std::memcpy(&words, raw, sizeof words);
        for (std::size_t n = 0, i = first; n < N; ++n, i = i + 1 == N ? 0 : i + 1)
            if (matches(raw, words, i)) return static_cast<int>(i);
        const char* end = raw;
        while (*end != '"' && *end != '\\') ++end;
        if (*end == '"') return static_cast<int>(N);
        std::string_view key;
        if (field.unescaped_key().get(key)) return -1;
        for (std::size_t i = 0; i < N; ++i)
            if (key == names_[i]) return static_cast<int>(i);
        return static_cast<int>(N);
    }

private:
    struct Words {
        std::uint64_t low = 0, high = 0;
    };
    struct Pattern {
        Words text, mask;
    };

    bool matches(const char* raw, const Words& words, std::size_t i) const {
        const std::string_view name = names_[i];
        if (name.size() >= sizeof(Words))
            return raw[name.size()] == '"' && std::memcmp(raw, name.data(), name.size()) == 0;
        const Pattern& pattern = patterns_[i];
        return ((words.low & pattern.mask.low) == pattern.text.low) &
               ((words.high & pattern.mask.high) == pattern.text.high);
    }

    std::array<std::string_view, N> names_;
    std::array<Pattern, N> patterns_{};
};

// Whether `text` holds a backslash. Reads whole 16-byte chunks, up to 15 bytes past its end:
// callers pass texts inside the parser's padded buffer.
bool containsBackslash(const char* text, std::size_t size) {
#if defined(__SSE2__)
    const __m128i backslash = _mm_set1_epi8('\\');
    std::size_t done = 0;
    for (; done + 16 <= size; done += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash))) return true;
    }
    if (done == size) return false;
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + done));
    const unsigned inside = (1u << (size - done)) - 1;
    return (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash))) & inside) != 0;
#else
    return std::memchr(text, '\\', size) != nullptr;
#endif
}

// Reads `value` and everything in it with the checking accessors, so that invalid JSON inside
// an unknown member is noticed as the full parse would notice it.
bool readAny(od::value& value, int depth) {
    if (depth > kMaxDepth) return false;
    od::json_type type;
    if (value.type().get(type)) return false;
    switch (type) {
    case od::json_type::object: {
        od::object object;
        if (value.get_object().get(object)) return false;
        for (auto fieldResult : object) {
            if (fieldResult.error()) return false;
            od::field& field = fieldResult.value_unsafe();
            std::string_view key;
            if (field.unescaped_key().get(key) || !readAny(field.value(), depth + 1)) return false;
        }
        return true;
    }
    case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array)) return false;
        for (auto elementResult : array)
            if (elementResult.error() || !readAny(elementResult.value_unsafe(), depth + 1)) return false;
        return true;
    }
    case od::json_type::number: {
        // Any magnitude (JsonNumbers.h): the spelling is checked, the value never read. The
        // walk moves past the token when it goes on to the next member.
        std::string_view token = value.raw_json_token();
        while (!token.empty() &&
               (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
            token.remove_suffix(1);
        return isJsonNumber(token);
    }
    case od::json_type::string: {
        std::string_view text;
        return !value.get_string().get(text);
    }
    case od::json_type::boolean: {
        bool flag;
        return !value.get_bool().get(flag);
    }
    case od::json_type::null: {
        bool isNull = false;
        return !value.is_null().get(isNull) && isNull;
    }
    }
    return false;
}

// Decodes one document held in `buffer` (a padded copy of its bytes). Strings are not copied:
// a string without escapes is a slice of the buffer as it stands; one with escapes is unescaped
// over its own raw text (never longer) once the parser has passed it.
template <class Record>
class Walker {
public:
    Walker(SharedString::Buffer& buffer, const ItemKeySet& keys, std::vector<Record>& out)
        : buffer_(buffer),
          base_(buffer.writable()),
          names_({keys.image, keys.title, keys.description, keys.file, ItemKeySet::isLastAdded, ItemKeySet::isFavorite,
                  ItemKeySet::imageData}),
          out_(out) {}

    bool readDocument(od::document& document, const DocumentShape& shape) {
        od::object root;
        if (document.get_object().get(root)) return false;
        return readOnlyMember(root, shape.outer, 1,
                              [&](od::value& outer) {
                                  od::object object;
                                  return !outer.get_object().get(object) &&
                                         readOnlyMember(object, shape.inner, 2,
                                                        [&](od::value& list) { return readList(list); });
                              }) &&
               document.current_location().error() == simdjson::OUT_OF_BOUNDS;
    }

private:
    // Reads the member `name` of `object` with `read`, and checks the others at `depth`. A
    // member that repeats is declined (the full decoder takes the last one).
    template <class Read>
    bool readOnlyMember(od::object& object, std::string_view name, int depth, Read&& read) {
        const KeyMatcher<1> matcher({name});
        bool found = false;
        for (auto fieldResult : object) {
            if (fieldResult.error()) return false;
            od::field& field = fieldResult.value_unsafe();
            const int key = matcher.match(field);
            if (key < 0) return false;
            if (key == 0) {
                if (found || !read(field.value())) return false;
                found = true;
            } else if (!readAny(field.value(), depth)) {
                return false;
            }
        }
        return found;
    }

    bool readList(od::value& value) {
        od::array list;
        if (value.get_array().get(list)) return false;
        for (auto elementResult : list)
            if (elementResult.error() || !readItem(elementResult.value_unsafe(), out_.emplace_back())) return false;
        return true;
    }

    // Later occurrences of a member replace earlier ones, as in the full decoder.
    bool readItem(od::value& element, MainStruct& record) {
        od::object object;
        if (element.get_object().get(object)) return false;
        bool image = false, title = false, description = false, file = false, lastAdded = false;
        std::size_t imageOffset = 0;
        std::size_t nextKey = 0;
        // Fields and values are used where the iterator made them: copying them costs a stall
        // on every member (the copy reads back what was just written in smaller parts).
        for (auto fieldResult : object) {
            if (fieldResult.error()) return false;
            od::field& field = fieldResult.value_unsafe();
            const int key = names_.match(field, nextKey);
            nextKey = key < 0 || key + 1 >= static_cast<int>(kItemMembers) ? 0 : static_cast<std::size_t>(key + 1);
            od::value& value = field.value();
            switch (key) {
            case 0:
                if (!(image = readString(value, record.image, &imageOffset))) return false;
                break;
            case 1:
                if (!(title = readString(value, record.title))) return false;
                break;
            case 2:
                if (!(description = readString(value, record.description))) return false;
                break;
            case 3:
                if (!(file = readString(value, record.file))) return false;
                break;
            case 4:
                if (value.get_bool().get(record.isLastAdded)) return false;
                lastAdded = true;
                break;
            case 5:
                if (!readFavorite(value, record)) return false;
                break;
            case 6:
                if (!readImageData(value, record)) return false;
                break;
            case 7:
                if (!readAny(value, 4)) return false;
                break;
            default: return false;
            }
        }
        if (!(image && title && description && file && lastAdded)) return false;
        record.id = buffer_.slice(imageOffset, itemIdLength(record.image));
        return true;
    }

    bool readString(od::value& value, SharedString& target, std::size_t* offsetOut = nullptr) {
        std::string_view token = value.raw_json_token();
        while (!token.empty() &&
               (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
            token.remove_suffix(1);
        if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
        const std::size_t offset = static_cast<std::size_t>(token.data() + 1 - base_);
        const std::size_t rawSize = token.size() - 2;
        std::size_t size = rawSize;
        if (containsBackslash(base_ + offset, rawSize)) {
            std::string_view text;
            if (value.get_string().get(text) || text.size() > rawSize) return false;
            std::memmove(base_ + offset, text.data(), text.size());
            size = text.size();
        } else {
            od::raw_json_string raw;
            if (value.get_raw_json_string().get(raw)) return false;
        }
        target = buffer_.slice(offset, size);
        if (offsetOut) *offsetOut = offset;
        return true;
    }

    static bool readFavorite(od::value& value, MainStruct& record) {
        od::json_type type;
        if (value.type().get(type)) return false;
        if (type != od::json_type::boolean) {
            record.isFavorite.reset();
            return readAny(value, 4);
        }
        bool flag;
        if (value.get_bool().get(flag)) return false;
        record.isFavorite = flag;
        return true;
    }

    static bool readImageData(od::value& value, MainStruct& record) {
        od::json_type type;
        if (value.type().get(type)) return false;
        record.imageData.reset();
        if (type != od::json_type::string) return readAny(value, 4);
        std::string_view text;
        if (value.get_string().get(text)) return false;
        if (auto bytes = platform::base64Decode(text)) record.imageData = platform::Data(std::move(*bytes));
        return true;
    }

    SharedString::Buffer& buffer_;
    char* base_;
    // The members of an item, in the order readItem's cases take them.
    static constexpr std::size_t kItemMembers = 7;
    const KeyMatcher<kItemMembers> names_;
    std::vector<Record>& out_;
};

// Reads the document in `bytes` (BOM removed) into `out`; false as decodeItemsOnDemand says.
template <class Record>
bool walkDocument(std::string_view bytes, const DocumentShape& shape, const ItemKeySet& keys,
                  std::vector<Record>& out) {
    // The parser reads up to SIMDJSON_PADDING bytes past the end; the copy also holds the texts.
    const std::size_t capacity = bytes.size() + simdjson::SIMDJSON_PADDING;
    SharedString::Buffer buffer(capacity);
    char* text = buffer.writable();
    if (!bytes.empty()) std::memcpy(text, bytes.data(), bytes.size());
    std::memset(text + bytes.size(), 0, simdjson::SIMDJSON_PADDING);
    od::document document;
    if (threadParser().iterate(text, bytes.size(), capacity).get(document)) return false;
    // Counting the list's elements first would cost a second walk over it; the vector grows
    // from a guess instead (an item takes a few hundred bytes of text).
    out.reserve(bytes.size() / 512);
    Walker<Record> walker(buffer, keys, out);
    return walker.readDocument(document, shape);
}

}  // namespace

template <class Record>
bool decodeItemsOnDemand(std::string_view bytes, const DocumentShape& shape, const ItemKeySet& keys,
                         std::vector<Record>& out) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const bool accepted = walkDocument(bytes, shape, keys, out);
    if (!accepted) out.clear();
    return accepted;
}

template bool decodeItemsOnDemand(std::string_view, const DocumentShape&, const ItemKeySet&, std::vector<MainStruct>&);
template bool decodeItemsOnDemand(std::string_view, const DocumentShape&, const ItemKeySet&, std::vector<Mopss>&);
template bool decodeItemsOnDemand(std::string_view, const DocumentShape&, const ItemKeySet&, std::vector<NewCar>&);
template bool decodeItemsOnDemand(std::string_view, const DocumentShape&, const ItemKeySet&, std::vector<EnTYTrack>&);
template bool decodeItemsOnDemand(std::string_view, const DocumentShape&, const ItemKeySet&,
                                  std::vector<GeographicalInformationDiagramEnt>&);

}  // namespace velmora
