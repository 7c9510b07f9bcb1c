/*
 * Implements SharedString's block allocation, reference counting and sharing substrings, and
 * Buffer's single-block building. A Block's header and characters share one malloc'd allocation.
 * Each handle that points into a block owns one reference. Buffer instead starts its block at a
 * huge count and settles the difference in its destructor.
 */
#include "app/data/SharedString.h"

#include <cstdlib>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>

namespace velmora {

namespace {

// A Buffer holds this many references from the start and gives back the ones it did not hand
// out; its slices therefore never bring the count to zero while it still writes.
constexpr std::size_t kBufferReservation = std::numeric_limits<std::size_t>::max() / 2;

}  // namespace

SharedString::Block* SharedString::allocate(std::size_t capacity) {
    void* memory = std::malloc(sizeof(Block) + capacity);
    if (!memory) throw std::bad_alloc();
    // Placement-new builds the header at the start of the malloc'd memory, so release() destroys
    // it explicitly and then frees it. The count starts at 1 for the caller.
    return new (memory) Block{{1}, capacity};
}

SharedString::SharedString(std::string_view text) : size_(text.size()), inline_{} {
    if (text.size() <= inlineCapacity) {
        if (!text.empty()) std::memcpy(inline_, text.data(), text.size());
        return;
    }
    block_ = allocate(text.size());
    std::memcpy(block_->bytes(), text.data(), text.size());
    external_ = block_->bytes();
}

void SharedString::retain() noexcept { block_->references.fetch_add(1, std::memory_order_relaxed); }

void SharedString::release() noexcept {
    // fetch_sub returns the old count, so 1 means this was the last reference.
    if (block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        std::free(block_);
    }
    block_ = nullptr;
}

std::ostream& operator<<(std::ostream& out, const SharedString& text) { return out << text.view(); }

SharedString SharedString::substr(std::size_t position, std::size_t count) const {
    const std::string_view part = view().substr(position, count);
    // An inline source or a short result gets its own copy, so a small substring never keeps a
    // large block alive.
    if (!block_ || part.size() <= inlineCapacity) return SharedString(part);
    SharedString text;
    block_->references.fetch_add(1, std::memory_order_relaxed);
    text.block_ = block_;
    text.size_ = part.size();
    text.external_ = part.data();
    return text;
}

SharedString::Buffer::~Buffer() {
    if (!block_) return;
    // Give back the reservation except one reference per text handed out.
    const std::size_t unused = kBufferReservation - handedOut_;
    // Example: with 3 texts handed out, the count drops to 3 and those texts free the block later.
    // With none handed out, the old count equals `unused` and the block is freed here.
    if (block_->references.fetch_sub(unused, std::memory_order_acq_rel) == unused) {
        block_->~Block();
        std::free(block_);
    }
}

SharedString SharedString::Buffer::append(std::string_view text) {
    if (text.size() <= inlineCapacity) return SharedString(text);
    if (!block_) allocateBlock();
    if (text.size() > capacity_ - used_) throw std::length_error("SharedString::Buffer is full");
    char* start = block_->bytes() + used_;
    std::memcpy(start, text.data(), text.size());
    used_ += text.size();
    ++handedOut_;
    SharedString result;
    result.block_ = block_;
    result.size_ = text.size();
    result.external_ = start;
    return result;
}

void SharedString::Buffer::allocateBlock() {
    block_ = allocate(capacity_);
    // Overwrites the 1 set by allocate() with the reservation.
    block_->references.store(kBufferReservation, std::memory_order_relaxed);
}

char* SharedString::Buffer::writable() {
    if (!block_) allocateBlock();
    return block_->bytes();
}

}  // namespace velmora
