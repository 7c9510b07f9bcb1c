/*
 * Data keeps its bytes behind a shared pointer to const, so copies share one buffer and a
 * default-made Data holds no buffer at all. Every accessor treats that null buffer as empty, and
 * bytes() returns a static empty vector for it.
 */
#pragma once
// Data: an immutable, shared byte buffer with value semantics (copying shares the bytes;
// nobody can change them). Bytes: the mutable form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Bytes = std::vector<std::uint8_t>;

class Data {
public:
    Data() = default;
    explicit Data(Bytes bytes) : bytes_(std::make_shared<const Bytes>(std::move(bytes))) {}
    static Data fromString(std::string_view text) { return Data(Bytes(text.begin(), text.end())); }

    const std::uint8_t* data() const { return bytes_ ? bytes_->data() : nullptr; }
    std::size_t size() const { return bytes_ ? bytes_->size() : 0; }
    bool empty() const { return size() == 0; }
    std::span<const std::uint8_t> span() const { return {data(), size()}; }
    std::string_view view() const { return {reinterpret_cast<const char*>(data()), size()}; }
    const Bytes& bytes() const;

    friend bool operator==(const Data& a, const Data& b) {
        // Equal when sizes match and either the buffers are the same or the bytes compare equal;
        // two empty values are equal whether or not they hold a buffer.
        return a.size() == b.size() &&
               (a.bytes_ == b.bytes_ || std::equal(a.span().begin(), a.span().end(), b.span().begin()));
    }

private:
    std::shared_ptr<const Bytes> bytes_;
};

inline const Bytes& Data::bytes() const {
    static const Bytes empty;
    return bytes_ ? *bytes_ : empty;
}

}  // namespace platform
