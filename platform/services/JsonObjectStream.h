#pragma once
// Reads JSON objects one after another from a byte stream: one per line, pretty-printed over
// several lines, or several on a line, separated by whitespace. Each call to next() reads
// exactly one object and nothing of what follows it, so a long-running stream is handled as
// it arrives, in time linear in its size.
//
// An object comes back as its top-level members, each with its value as JSON text: every
// token as it stood in the input (numbers, escapes and member order untouched), only the
// whitespace between tokens dropped, so that a value can be written back unchanged on one line.
// Members come in the order they stand; a name that stands twice comes twice.
//
// A complete JSON value that is not an object comes back as a fault of its own. Other input
// that is not such an object (a syntax error, nesting or size beyond the limits) comes back as
// one fault naming the line on which it began; reading then goes on at the next line that
// begins with '{': the line on which the fault was found when that is a later line than the
// object's first (so a request after an unclosed one is still read), else the line after the
// object's first.
//
// One thread at a time.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct JsonMember {
    std::string name;  // unescaped
    std::string json;  // the value's text
};

struct JsonObjectLimits {
    std::size_t maxDepth = 512;               // the object itself is depth 1
    std::size_t maxBytes = 16 * 1024 * 1024;  // of one object's text
};

class JsonObjectStream {
public:
    // Reads up to `size` bytes into `buffer`, waiting for at least one; 0 at the end of the input.
    using ReadSome = std::function<std::size_t(char* buffer, std::size_t size)>;

    using Limits = JsonObjectLimits;

    struct Item {
        std::size_t line = 0;  // where the object began, from 1
        std::vector<JsonMember> members;
        std::string error;  // empty for an object
        bool ok() const { return error.empty(); }
    };

    explicit JsonObjectStream(ReadSome readSome, Limits limits = {});
    ~JsonObjectStream();
    // Reads from a file descriptor (EINTR is retried; a read error ends the input).
    static JsonObjectStream fromFileDescriptor(int fd, Limits limits = {});
    // Reads from `text`, handed out `chunk` bytes at a time.
    static JsonObjectStream fromText(std::string text, Limits limits = {}, std::size_t chunk = 64 * 1024);
    JsonObjectStream(JsonObjectStream&&) noexcept;

    // The next object or fault; nothing once the input has ended.
    std::optional<Item> next();

    // Bytes the parser has been handed so far. Each input byte is handed over at most twice (a
    // second time only when reading resumes on the line where a fault was found).
    std::size_t bytesScanned() const;

private:
    class Source;
    class Cursor;
    struct Collector;
    std::unique_ptr<Source> source_;
    Limits limits_;
    std::size_t scanned_ = 0;
};

// Parses `text` as exactly one JSON object (whitespace around it allowed), with the same
// limits and the same member texts as the stream.
JsonObjectStream::Item parseJsonObject(std::string_view text, JsonObjectStream::Limits limits = {});

}  // namespace platform
