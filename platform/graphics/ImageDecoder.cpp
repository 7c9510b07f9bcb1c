/*
 * Turns encoded picture bytes into Cairo ARGB32 image surfaces with premultiplied alpha. sniff
 * reads the leading signature bytes to pick PNG, JPEG or WebP, and decode passes the bytes to the
 * matching decoder. Each decoder returns a new surface the caller must release, or null when the
 * bytes fail to decode or the surface cannot be made. No state is shared between calls.
 */
#include "platform/graphics/ImageDecoder.h"

#include <cairo.h>
#include <jpeglib.h>
#include <webp/decode.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// A read cursor over the input bytes for Cairo's PNG stream reader.
struct PngReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    // A read that would pass the end fails the whole decode rather than returning a short read.
    if (r->offset + length > r->size) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->offset, length);
    r->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

// Every decoded image is ARGB32. The PNG reader gives RGB24 for pictures without alpha, made
// opaque ARGB32 here pixel by pixel (decoding runs off the main thread; no cairo context is
// needed for it). Null for any other format.
cairo_surface_t* toArgb32(cairo_surface_t* source) {
    if (cairo_image_surface_get_format(source) != CAIRO_FORMAT_RGB24) return nullptr;
    const int w = cairo_image_surface_get_width(source), h = cairo_image_surface_get_height(source);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(argb);
        return nullptr;
    }
    cairo_surface_flush(source);
    const unsigned char* from = cairo_image_surface_get_data(source);
    const int fromStride = cairo_image_surface_get_stride(source);
    unsigned char* to = cairo_image_surface_get_data(argb);
    const int toStride = cairo_image_surface_get_stride(argb);
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(to + static_cast<std::ptrdiff_t>(y) * toStride);
        const auto* in = reinterpret_cast<const std::uint32_t*>(from + static_cast<std::ptrdiff_t>(y) * fromStride);
        // RGB24 leaves the top byte of each pixel unspecified; setting it to 0xFF makes the pixel
        // opaque, and opaque colour is already premultiplied.
        for (int x = 0; x < w; ++x) out[x] = in[x] | 0xFF000000u;
    }
    cairo_surface_mark_dirty(argb);
    return argb;
}

cairo_surface_t* decodePng(const Data& bytes) {
    PngReader reader{bytes.data(), bytes.size()};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(readPng, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // Any format other than ARGB32 goes through toArgb32, which gives null unless it is RGB24, so
    // the result is ARGB32 or null.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_t* argb = toArgb32(s);
        cairo_surface_destroy(s);
        s = argb;
    }
    return s;
}

// The libjpeg manager is the first member, so the err pointer libjpeg passes back can be cast to
// the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's fatal errors jump back to the setjmp in decodeJpeg instead of returning; warnings and
// messages are silenced.
void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}
void jpegNoMessage(j_common_ptr) {}

cairo_surface_t* decodeJpeg(const Data& bytes) {
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFail;
    error.manager.emit_message = jpegQuiet;
    error.manager.output_message = jpegNoMessage;
    // Volatile so the value written after setjmp is still valid when a longjmp returns there.
    cairo_surface_t* volatile surface = nullptr;
    // Reached again through longjmp on any libjpeg error or a failed surface creation; it destroys
    // the decompressor and any surface made so far.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // Decoded straight into the surface's pixel order (ARGB32 in native byte order, opaque).
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    info.out_color_space = JCS_EXT_BGRA;
#else
    info.out_color_space = JCS_EXT_ARGB;
#endif
    jpeg_start_decompress(&info);
    int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) longjmp(error.jump, 1);
    cairo_surface_flush(surface);
    unsigned char* base = cairo_image_surface_get_data(surface);
    const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    // Up to four rows are decoded straight into the surface per call, and output_scanline advances
    // by the rows actually read, so a 10-row image is read as 4, 4 and 2 when each call fills its
    // request.
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[4];
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(4, info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) rows[i] = base + (first + i) * stride;
        jpeg_read_scanlines(&info, rows, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return surface;
}

cairo_surface_t* decodeWebp(const Data& bytes) {
    int w = 0, h = 0;
    // The header gives the dimensions, so the surface can be made first and decoded into directly
    // with Cairo's stride.
    if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h) || w <= 0 || h <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    unsigned char* base = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // BGRA in memory is ARGB32 on little-endian machines; premultiply afterwards for Cairo.
    if (!WebPDecodeBGRAInto(bytes.data(), bytes.size(), base, static_cast<std::size_t>(stride) * h, stride)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(base + y * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = p[x], a = v >> 24;
            // Opaque pixels need no change. Each channel is scaled by alpha with rounding: 200 at
            // alpha 128 gives (25600 + 127) / 255 = 100.
            if (a == 255) continue;
            auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            p[x] = (a << 24) | (mul((v >> 16) & 0xFF) << 16) | (mul((v >> 8) & 0xFF) << 8) | mul(v & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace

ImageFormat ImageDecoder::sniff(const Data& bytes) {
    const std::uint8_t* d = bytes.data();
    std::size_t n = bytes.size();
    // Each format is recognised only by its leading signature: the 8-byte PNG header, the JPEG
    // start-of-image marker followed by 0xFF, or a RIFF container whose bytes 8 to 11 read WEBP.
    if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::png;
    if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return ImageFormat::jpeg;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WEBP", 4) == 0) return ImageFormat::webp;
    return ImageFormat::unknown;
}

cairo_surface_t* ImageDecoder::decode(const Data& bytes) {
    switch (sniff(bytes)) {
    case ImageFormat::png: return decodePng(bytes);
    case ImageFormat::jpeg: return decodeJpeg(bytes);
    case ImageFormat::webp: return decodeWebp(bytes);
    case ImageFormat::unknown: break;
    }
    return nullptr;
}

}  // namespace platform
