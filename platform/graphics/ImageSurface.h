#pragma once
// New ARGB32 image surfaces for pixel buffers of any size. A large one (a full-screen frame or
// a kept full-screen look) takes its pixels from memory mapped for it alone and marked for huge
// pages where the system offers them: its first drawing then touches a few large pages instead
// of thousands of small ones, and its memory goes back to the system when it is destroyed.
// Any thread.
typedef struct _cairo_surface cairo_surface_t;

namespace platform {

// A cleared (transparent) surface; check cairo_surface_status() as for cairo_image_surface_create.
cairo_surface_t* createImageSurface(int pixelWidth, int pixelHeight);

}  // namespace platform
