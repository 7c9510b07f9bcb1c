#include "platform/services/JsonObjectStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <nlohmann/json.hpp>

namespace platform {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// `json` with the whitespace between its tokens dropped. `json` is one valid JSON value.
std::string withoutSpaces(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    bool inString = false, escaped = false;
    for (char c : json) {
        if (inString) {
            out += c;
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (!isSpace(c)) {
            out += c;
            inString = c == '"';
        }
    }
    return out;
}

// The parser's own explanation without its prefix ("[json.exception...] parse error at line
// 1, column 2: "): lines and columns there count from the object's start, ours from the input's.
std::string explanation(const std::string& what) {
    const auto column = what.find("column ");
    const auto colon = column == std::string::npos ? column : what.find(": ", column);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

}  // namespace

// The bytes read so far, from the start of the object being read (earlier ones are dropped
// once they outweigh what is kept, so that moving the kept bytes stays linear overall).
class JsonObjectStream::Source {
public:
    explicit Source(ReadSome readSome) : readSome_(std::move(readSome)) {}

    // Whether a byte is there at the read position, reading more when needed.
    bool available() { return pos_ < buffer_.size() || fill(); }
    char peek() const { return buffer_[pos_]; }
    void advance() {
        if (buffer_[pos_] == '\n') ++line_;
        ++pos_;
    }
    std::size_t line() const { return line_; }

    // Past the next line break, or to the end of the input.
    void skipLine() {
        while (available()) {
            const char* from = buffer_.data() + pos_;
            const void* newline = std::memchr(from, '\n', buffer_.size() - pos_);
            if (newline) {
                pos_ += static_cast<const char*>(newline) - from + 1;
                ++line_;
                return;
            }
            pos_ = buffer_.size();
        }
    }

    // Keeps the bytes from the read position on until endObject().
    void beginObject() {
        keeping_ = true;
        start_ = pos_;
    }
    void endObject() { keeping_ = false; }
    // Bytes read since beginObject(), and the object's text between two such offsets.
    std::size_t offset() const { return pos_ - start_; }
    std::string_view text(std::size_t from, std::size_t to) const {
        return std::string_view(buffer_).substr(start_ + from, to - from);
    }
    // The line of the last byte read, and whether that byte ended its line.
    std::size_t lastLine() const { return lastEndsLine() ? line_ - 1 : line_; }
    bool lastEndsLine() const { return pos_ > start_ && buffer_[pos_ - 1] == '\n'; }
    // Gives the last byte read back.
    void unread() {
        --pos_;
        if (buffer_[pos_] == '\n') --line_;
    }
    // Back to the start of the line of the last byte read; that line began after the object.
    void rewindToLastLine() {
        const std::size_t last = lastLine();
        std::size_t from = pos_ - 1;
        while (from > start_ && buffer_[from - 1] != '\n') --from;
        pos_ = from;
        line_ = last;
    }

private:
    bool fill() {
        if (ended_) return false;
        const std::size_t drop = keeping_ ? start_ : pos_;
        if (drop > 0 && drop >= buffer_.size() - drop) {
            buffer_.erase(0, drop);
            pos_ -= drop;
            start_ -= std::min(start_, drop);
        }
        char chunk[64 * 1024];
        const std::size_t n = readSome_(chunk, sizeof chunk);
        if (n == 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, n);
        return true;
    }

    ReadSome readSome_;
    std::string buffer_;
    std::size_t pos_ = 0, start_ = 0, line_ = 1;
    bool keeping_ = false, ended_ = false;
};

// The parser's view of the source: an input iterator whose end is reached when the input ends
// or the object grows past the size limit.
class JsonObjectStream::Cursor {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    struct State {
        JsonObjectStream::Source* source;
        std::size_t maxBytes;
        std::size_t* scanned;
        bool overflowed = false;
        bool reachedEnd = false;
    };

    Cursor() = default;  // the end
    explicit Cursor(State* state) : state_(state) {}

    char operator*() const { return state_->source->peek(); }
    Cursor& operator++() {
        state_->source->advance();
        ++*state_->scanned;
        return *this;
    }
    friend bool operator==(const Cursor& a, const Cursor& b) { return a.atEnd() == b.atEnd(); }

private:
    bool atEnd() const {
        if (!state_) return true;
        if (state_->source->offset() >= state_->maxBytes)
            state_->overflowed = true;
        else if (state_->source->available())
            return false;
        state_->reachedEnd = true;
        return true;
    }
    State* state_ = nullptr;
};

// SAX events of one object: keeps its depth within the limit and cuts out the text of each
// top-level member's value from the source.
struct JsonObjectStream::Collector {
    using Json = nlohmann::json;

    Source& source;
    std::size_t maxDepth;
    std::vector<JsonMember> members;
    std::size_t depth = 0;
    bool topIsObject = false, topIsNumber = false;
    bool tooDeep = false;
    std::string syntaxError;
    std::string pendingKey;
    std::size_t keyEnd = 0;

    bool start_object(std::size_t) {
        if (depth == 0) topIsObject = true;
        return open();
    }
    bool start_array(std::size_t) { return open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(std::string& name) {
        if (depth == 1) {
            pendingKey = std::move(name);
            keyEnd = source.offset();
        }
        return true;
    }
    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool string(std::string&) { return scalar(); }
    bool binary(Json::binary_t&) { return scalar(); }
    bool number_integer(Json::number_integer_t) { return number(); }
    bool number_unsigned(Json::number_unsigned_t) { return number(); }
    bool number_float(Json::number_float_t, const std::string&) { return number(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
        syntaxError = explanation(error.what());
        return false;
    }

private:
    bool open() {
        if (++depth > maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    // Whether the value just read is a member of the object being read.
    bool isMember() const { return depth == 1 && topIsObject; }
    bool close() {
        --depth;
        if (isMember()) memberEnds(source.offset());
        return true;
    }
    // Strings, literals and closing brackets end where the parser stopped reading.
    bool scalar() {
        if (isMember()) memberEnds(source.offset());
        return true;
    }
    // A number ends at its last number character; the parser has read one byte beyond it.
    bool number() {
        if (depth == 0) topIsNumber = true;
        if (!isMember()) return true;
        std::size_t end = valueStart();
        while (end < source.offset() && isNumberChar(source.text(end, end + 1)[0])) ++end;
        memberEnds(end);
        return true;
    }
    std::size_t valueStart() const {
        std::size_t at = keyEnd;
        while (true) {
            const char c = source.text(at, at + 1)[0];
            if (!isSpace(c) && c != ':') return at;
            ++at;
        }
    }
    void memberEnds(std::size_t end) {
        members.push_back(JsonMember{std::move(pendingKey), withoutSpaces(source.text(valueStart(), end))});
    }
};

JsonObjectStream::JsonObjectStream(ReadSome readSome, Limits limits)
    : source_(std::make_unique<Source>(std::move(readSome))), limits_(limits) {}

JsonObjectStream::~JsonObjectStream() = default;
JsonObjectStream::JsonObjectStream(JsonObjectStream&&) noexcept = default;

JsonObjectStream JsonObjectStream::fromFileDescriptor(int fd, Limits limits) {
    return JsonObjectStream(
        [fd](char* buffer, std::size_t size) -> std::size_t {
            while (true) {
                const ssize_t n = ::read(fd, buffer, size);
                if (n >= 0) return static_cast<std::size_t>(n);
                if (errno != EINTR) return 0;
            }
        },
        limits);
}

JsonObjectStream JsonObjectStream::fromText(std::string text, Limits limits, std::size_t chunk) {
    return JsonObjectStream(
        [text = std::move(text), at = std::size_t{0}, chunk = std::max<std::size_t>(chunk, 1)](
            char* buffer, std::size_t size) mutable {
            const std::size_t n = std::min({size, chunk, text.size() - at});
            std::memcpy(buffer, text.data() + at, n);
            at += n;
            return n;
        },
        limits);
}

std::size_t JsonObjectStream::bytesScanned() const { return scanned_; }

std::optional<JsonObjectStream::Item> JsonObjectStream::next() {
    Source& source = *source_;
    while (source.available() && isSpace(source.peek())) source.advance();
    if (!source.available()) return std::nullopt;

    Item item;
    item.line = source.line();
    source.beginObject();
    Cursor::State state{&source, limits_.maxBytes, &scanned_};
    Collector collector{source, limits_.maxDepth};
    const bool parsed = nlohmann::json::sax_parse(Cursor(&state), Cursor(), &collector,
                                                  nlohmann::json::input_format_t::json, /*strict=*/false);
    if (parsed) {
        // The parser reads one byte beyond a number, unless the input ended there.
        if (collector.topIsNumber && !state.reachedEnd) source.unread();
        source.endObject();
        if (collector.topIsObject)
            item.members = std::move(collector.members);
        else
            item.error = "not a JSON object";
        return item;
    }
    if (collector.tooDeep)
        item.error = "nested more than " + std::to_string(limits_.maxDepth) + " levels deep";
    else if (state.overflowed)
        item.error = "larger than " + std::to_string(limits_.maxBytes) + " bytes";
    else
        item.error = "not valid JSON on line " + std::to_string(source.lastLine()) + ": " + collector.syntaxError;
    // Keep nothing of the rest of a line that is skipped (it may be as long as the input).
    const bool rewind = source.lastLine() > item.line;
    const bool atLineStart = rewind || source.lastEndsLine();
    if (rewind) source.rewindToLastLine();
    source.endObject();
    if (!atLineStart) source.skipLine();
    // Resume at a line that begins an object.
    while (source.available() && source.peek() != '{') source.skipLine();
    return item;
}

JsonObjectStream::Item parseJsonObject(std::string_view text, JsonObjectStream::Limits limits) {
    auto stream = JsonObjectStream::fromText(std::string(text), limits);
    auto item = stream.next();
    if (!item) return JsonObjectStream::Item{1, {}, "no JSON object"};
    if (item->ok() && stream.next()) return JsonObjectStream::Item{item->line, {}, "more than one JSON value"};
    return std::move(*item);
}

}  // namespace platform
