#pragma once
// SharedString: an immutable text with value semantics, cheap to build and to copy. Short texts
// live inside the object; longer ones in a reference-counted block that copies share, so that a
// copy costs one atomic increment and never an allocation. Nobody can change the characters of
// a block; assigning to a SharedString replaces its handle, so changing a copy never changes
// the original.
//
// SharedString::Buffer lets a decoder put the texts of a whole document in one block (one
// allocation per document) and hand out SharedStrings that point into it; the block lives as
// long as any of them (so one kept text keeps the block's memory).
//
// Texts are bytes (normally UTF-8); they are not NUL-terminated. Any thread may use a
// SharedString; one instance is not synchronised (like std::string).
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace velmora {

class SharedString {
    // A block's characters follow its header in the same allocation.
    struct Block {
        std::atomic<std::size_t> references;
        std::size_t capacity;

        char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
    };

public:
    static constexpr std::size_t inlineCapacity = 16;

    SharedString() noexcept : inline_{} {}
    SharedString(std::string_view text);                                      // NOLINT: implicit, like std::string
    SharedString(const char* text) : SharedString(std::string_view(text)) {}  // NOLINT
    SharedString(const std::string& text) : SharedString(std::string_view(text)) {}  // NOLINT
    SharedString(const SharedString& other) noexcept : block_(other.block_), size_(other.size_) {
        std::memcpy(inline_, other.inline_, inlineCapacity);  // the inline text or the pointer
        if (block_) retain();
    }
    SharedString(SharedString&& other) noexcept : block_(other.block_), size_(other.size_) {
        std::memcpy(inline_, other.inline_, inlineCapacity);
        other.block_ = nullptr;
        other.size_ = 0;
    }
    SharedString& operator=(const SharedString& other) noexcept {
        SharedString copy(other);
        return *this = std::move(copy);
    }
    SharedString& operator=(SharedString&& other) noexcept {
        if (this != &other) {
            if (block_) release();
            block_ = other.block_;
            size_ = other.size_;
            std::memcpy(inline_, other.inline_, inlineCapacity);
            other.block_ = nullptr;
            other.size_ = 0;
        }
        return *this;
    }
    ~SharedString() {
        if (block_) release();
    }

    const char* data() const noexcept { return block_ ? external_ : inline_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t length() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size_; }
    char operator[](std::size_t index) const noexcept { return data()[index]; }

    std::string_view view() const noexcept { return {data(), size_}; }
    // The characters [position, position + count) clipped to the text; shares the block.
    SharedString substr(std::size_t position, std::size_t count = std::string_view::npos) const;
    std::string str() const { return std::string(data(), size_); }
    operator std::string_view() const noexcept { return view(); }  // NOLINT
    operator std::string() const { return str(); }                 // NOLINT

    friend bool operator==(const SharedString& a, const SharedString& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const SharedString& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedString& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const SharedString& a, const char* b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const SharedString& a, const SharedString& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const SharedString& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }
    friend std::strong_ordering operator<=>(const SharedString& a, const std::string& b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const SharedString& a, const char* b) noexcept {
        return a.view() <=> std::string_view(b);
    }
    friend std::string operator+(const SharedString& a, std::string_view b) { return a.str().append(b); }
    friend std::string operator+(std::string_view a, const SharedString& b) { return std::string(a).append(b.view()); }
    friend std::string operator+(const std::string& a, const SharedString& b) {
        return std::string(a).append(b.view());
    }
    friend std::string operator+(const char* a, const SharedString& b) { return std::string(a).append(b.view()); }
    friend std::ostream& operator<<(std::ostream& out, const SharedString& text);

    // Builds the SharedStrings of one document in a single block of `capacity` bytes (the
    // block is allocated on the first text that does not fit inline). Handing out a text costs
    // no atomic operation: the buffer settles the count of references when it is destroyed.
    // One thread uses a Buffer; the texts it made may go anywhere.
    class Buffer {
    public:
        explicit Buffer(std::size_t capacity) noexcept : capacity_(capacity) {}
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer();

        // A copy of `text`; in the block when it is longer than inlineCapacity. Throws
        // std::length_error when the block is full.
        SharedString append(std::string_view text);
        // Bytes append() can still take.
        std::size_t remaining() const noexcept { return capacity_ - used_; }

        // Or the decoder writes the block itself (all `capacity` bytes, allocated on this first
        // call) and takes texts of ranges of it; it must not change a range it has taken.
        // Do not mix with append().
        char* writable();
        // Inline: a decoder takes several per record.
        SharedString slice(std::size_t offset, std::size_t size) noexcept {
            SharedString text;
            text.size_ = size;
            const char* start = block_->bytes() + offset;
            if (size <= inlineCapacity) {
                // A whole inline-sized copy when the block has the bytes: one move, no call.
                if (offset + inlineCapacity <= capacity_)
                    std::memcpy(text.inline_, start, inlineCapacity);
                else if (size)
                    std::memcpy(text.inline_, start, size);
                return text;
            }
            ++handedOut_;
            text.block_ = block_;
            text.external_ = start;
            return text;
        }

    private:
        Block* block_ = nullptr;
        std::size_t capacity_;
        std::size_t used_ = 0;
        std::size_t handedOut_ = 0;

        void allocateBlock();
    };

private:
    static Block* allocate(std::size_t capacity);
    void retain() noexcept;
    void release() noexcept;  // only with a block

    Block* block_ = nullptr;  // null: the text is inline_
    std::size_t size_ = 0;
    union {
        const char* external_;  // into block_
        char inline_[inlineCapacity];
    };
};

}  // namespace velmora

template <>
struct std::hash<velmora::SharedString> {
    std::size_t operator()(const velmora::SharedString& text) const noexcept {
        return std::hash<std::string_view>()(text.view());
    }
};
