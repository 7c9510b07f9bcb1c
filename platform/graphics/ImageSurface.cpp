/*
 * Creates ARGB32 cairo image surfaces. Invalid sizes and buffers under 4 MiB go straight to
 * cairo_image_surface_create. Larger ones get their pixels from a private anonymous mapping that
 * is cut down to a 2 MiB-aligned window and advised for huge pages. That mapping is attached to
 * the surface as user data with unmap as its destroy callback, so cairo releases it together with
 * the surface. Any failure on the mapped path falls back to an ordinary cairo surface, so the
 * caller always gets a surface to check.
 */
#include "platform/graphics/ImageSurface.h"

#include <cairo.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace platform {

namespace {

// 2 << 20 is 2,097,152 bytes: the alignment of the mapped buffer and the unit its length is
// rounded up to.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Smaller buffers come from the allocator as usual.
constexpr std::size_t kLargeSurfaceBytes = std::size_t{4} << 20;

// Holds what the destroy callback needs to release: the aligned start and the rounded length, not
// the raw address mmap returned.
struct Mapping {
    void* start;
    std::size_t length;
};

// Only the address of this key matters to cairo; it tells this surface's mapping apart from other
// user data.
const cairo_user_data_key_t kMappingKey{};

// Serves both as cairo's destroy callback and as the cleanup when creation fails, so it must
// release the pages and delete the record in one go.
void unmap(void* data) {
    auto* mapping = static_cast<Mapping*>(data);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

}  // namespace

cairo_surface_t* createImageSurface(int pixelWidth, int pixelHeight) {
    // The stride is computed before the checks because cairo reports a width it cannot handle as a
    // negative stride.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth);
    // These cases are handed to cairo unchanged, so the caller sees cairo's own error status for
    // them.
    if (pixelWidth <= 0 || pixelHeight <= 0 || stride <= 0)
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    // Example: 1920 × 1080 gives a stride of 7680 and 8,294,400 bytes, which is over 4,194,304, so
    // it is mapped; rounding up makes length 4 × 2 MiB = 8,388,608.
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(pixelHeight);
    if (bytes < kLargeSurfaceBytes) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);

    // Map a huge page more than needed, keep the aligned part and give back the rest. Fresh
    // anonymous pages read as zero: the surface starts cleared.
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    // One extra huge page is mapped so that a 2 MiB-aligned window of `length` bytes must fit
    // inside the mapping wherever it lands.
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    const auto address = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds up to the next boundary; for a mapping at 0x7f0000100000 this is 0x7f0000200000, so
    // the first 1 MiB is unmapped as the head.
    const std::uintptr_t aligned = (address + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > address) ::munmap(raw, aligned - address);
    // The tail beyond the aligned window is returned too; the head plus the tail add up to exactly
    // the one extra page.
    const std::uintptr_t end = address + length + kHugePage;
    if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* start = reinterpret_cast<void*>(aligned);
    ::madvise(start, length, MADV_HUGEPAGE);  // advice only: without huge pages it still works

    // The stride is the value cairo computed itself, so rows in the mapping are laid out exactly
    // as cairo expects.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(start), CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, stride);
    auto* mapping = new Mapping{start, length};
    // At this point the surface holds no reference to the mapping, so it is destroyed first and
    // the pages are then released by hand.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kMappingKey, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        unmap(mapping);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    }
    // From here the surface owns the mapping through its user data.
    return surface;
}

}  // namespace platform
