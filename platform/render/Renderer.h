#pragma once
// Draws a view tree into a Bitmap at a scale with Cairo. Each view's own look (background,
// free sublayers, draw()) is kept as a surface of the view's size in pixels and drawn again
// only after setNeedsDisplay() or a change of size or scale; every frame then composites the
// kept surfaces with the views' positions, transforms, alpha, clipping and rounded corners,
// borders, and the blur of visual-effect views. A clipping view with subviews (a card) keeps
// its whole composited subtree while nothing in it changes. With caching off every view is
// drawn afresh.
//
// Two shortcuts keep frames cheap: a view whose whole look is its background colour in a plain
// rectangle keeps no surface (it is filled straight into the frame), and everything drawn before
// the last view whose look is opaque and covers the whole frame is left out (a screen's
// background hides the screens and windows under it).
//
// The renderer lays nothing out: call layoutIfNeeded() on the root first (RootView does).
// Threads: main thread (it reads views).
#include <filesystem>

#include "platform/graphics/Bitmap.h"
#include "platform/ui/View.h"

namespace platform {

class Renderer {
public:
    explicit Renderer(double scale = 1);

    double scale() const { return scale_; }
    void setScale(double scale);
    bool cachingEnabled() const { return caching_; }
    void setCachingEnabled(bool enabled) { caching_ = enabled; }

    // Draws `root` (at its bounds, ignoring its own position) into the renderer's frame
    // bitmap, reused between frames of the same size, and returns it.
    const Bitmap& render(View& root, const Color& clearColor = Color::clear());
    // Draws `view` and its subtree into a new bitmap of its bounds.
    Bitmap renderToBitmap(View& view, const Color& clearColor = Color::clear());

    struct Stats {
        int viewsComposited = 0;
        int contentsDrawn = 0;  // views whose content was drawn (not taken from the cache)
        int blurs = 0;
        int subtreesDrawn = 0;  // kept subtrees drawn again
        int viewsCovered = 0;   // looks left out: an opaque view drawn later covers the frame
    };
    const Stats& lastFrameStats() const { return stats_; }

    // Lays the view's tree out, draws it alone at `scale` and writes a PNG file.
    static bool writePng(View& view, double scale, const std::filesystem::path& path);
    // The view's current look as a bitmap at `scale` (cross-dissolve snapshots, screenshots).
    static Bitmap snapshot(View& view, double scale);

private:
    void drawView(cairo_t* cr, View& view, cairo_surface_t* target, double now);
    void drawInside(cairo_t* cr, View& view, cairo_surface_t* target, double now, double alpha);
    bool keepsSubtree(View& view) const;
    void drawSubtreeCached(cairo_t* cr, View& view, cairo_surface_t* target, double now, double alpha);
    void paintSurface(cairo_t* cr, cairo_surface_t* surface, double alpha, bool opaque);
    void drawContent(cairo_t* cr, View& view);
    bool hasOwnContent(const View& view) const;
    bool isPlainFill(const View& view) const;
    bool coversFrame(View& view, int pixelWidth, int pixelHeight) const;
    View* findCover(View& root, int pixelWidth, int pixelHeight) const;
    void compositeContent(cairo_t* cr, View& view, double alpha);
    void drawBlur(cairo_t* cr, View& view, cairo_surface_t* target);

    double scale_;
    bool caching_ = true;
    Bitmap frame_;
    Stats stats_;
    int inGroup_ = 0;        // pushed groups: a plain copy there would lose what lies under it
    View* cover_ = nullptr;  // while set, views drawn before it are left out
};

}  // namespace platform
