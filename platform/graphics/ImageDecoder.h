#pragma once
// Decodes PNG, JPEG and WebP bytes into a Cairo ARGB32 surface (premultiplied). Bytes that are
// no picture of these kinds give null. Any thread.
#include <memory>

#include "platform/foundation/Data.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

enum class ImageFormat { unknown, png, jpeg, webp };

struct ImageDecoder {
    static ImageFormat sniff(const Data& bytes);
    // A new surface (the caller owns the reference) or null.
    static cairo_surface_t* decode(const Data& bytes);
};

}  // namespace platform
