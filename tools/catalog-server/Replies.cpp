/*
 * Writes status, body and content type onto httplib responses: the error shapes the routes use,
 * and file bodies streamed from disk. While the fault injector's cutsBodiesShort switch is on,
 * send and file announce the full length but deliver at most the first half. They then return
 * false from the content provider, so the client sees a truncated body.
 */
#include "tools/catalog-server/Replies.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "tools/catalog-server/ApiWire.h"

namespace catalogserver {

namespace {

constexpr size_t fileChunk = 256 * 1024;

}  // namespace

void Replies::send(httplib::Response& res, int status, const std::string& body, const std::string& type) const {
    res.status = status;
    if (!faults_.cutsBodiesShort() || body.empty()) {
        res.set_content(body, type);
        return;
    }
    // The copy is owned by a shared_ptr captured in the provider, which httplib calls after send
    // has returned. Example: a 10-byte body announces 10 bytes, writes bytes 0 to 4, then returns
    // false.
    auto shared = std::make_shared<std::string>(body);
    res.set_content_provider(shared->size(), type, [shared](size_t offset, size_t, httplib::DataSink& sink) {
        size_t half = shared->size() / 2;
        if (offset < half) sink.write(shared->data() + offset, half - offset);
        return false;  // closes the connection with the body cut short
    });
}

void Replies::badInput(httplib::Response& res, const std::string& route, const std::string& text) const {
    send(res, 400, "Error in call to API function \"" + route + "\": " + text, textType);
}

void Replies::tokenError(httplib::Response& res, const std::string& error, const std::string& description) const {
    send(res, 400, tokenErrorBody(error, description), jsonType);
}

void Replies::authError(httplib::Response& res, const std::string& tag) const {
    res.set_header("WWW-Authenticate", "Bearer");
    send(res, 401, authErrorBody(tag), jsonType);
}

void Replies::lookupError(httplib::Response& res, LookupError error) const {
    send(res, 409, lookupErrorBody(lookupErrorTag(error)), jsonType);
}

void Replies::file(httplib::Response& res, const CatalogFile& file, const std::string& type) const {
    // An empty file is answered without opening it.
    if (file.size == 0) {
        res.set_content("", type);
        return;
    }
    struct Reader {
        std::ifstream in;
        std::vector<char> buffer;
    };
    // The reader is shared so that the open stream and buffer live on between provider calls after
    // this method returns.
    auto reader = std::make_shared<Reader>();
    reader->in.open(file.absolute, std::ios::binary);
    reader->buffer.resize(fileChunk);
    size_t total = file.size;
    size_t limit = faults_.cutsBodiesShort() ? total / 2 : total;
    res.set_content_provider(total, type, [reader, limit](size_t offset, size_t length, httplib::DataSink& sink) {
        if (offset >= limit) return false;  // dropMidBody: the connection closes here
        // Example: a total of 1,000,000 with cutting on gives a limit of 500,000. At offset
        // 262,144 the read is min(length, 237,856, 262,144).
        size_t want = std::min({length, limit - offset, reader->buffer.size()});
        // clear() resets eof or fail flags left by an earlier short read, which would otherwise
        // make seekg fail. Each call seeks because Range requests may start anywhere.
        reader->in.clear();
        reader->in.seekg(static_cast<std::streamoff>(offset));
        reader->in.read(reader->buffer.data(), static_cast<std::streamsize>(want));
        auto got = static_cast<size_t>(reader->in.gcount());
        // Nothing read, because the file could not be opened or is shorter than its recorded size,
        // ends the response.
        if (got == 0) return false;
        return sink.write(reader->buffer.data(), got);
    });
}

}  // namespace catalogserver
