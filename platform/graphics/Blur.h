#pragma once
// A fast approximate Gaussian blur for ARGB32 surfaces: downscale, three box-blur passes,
// and the caller scales the result back up. Any thread, on surfaces it owns.
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

struct Blur {
    // Blurs `surface` in place with three box passes of `radius` pixels.
    static void boxBlur(cairo_surface_t* surface, int radius);
};

}  // namespace platform
