// ui_bench [--frames N] [--layout-only | --draw-only]
#include <cairo.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RootView.h"
#include "platform/ui/VisualEffectView.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of this thread: the figure that other processes on a shared machine do not inflate.
double cpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Timing {
    double cpu;
    double wall;
};

// Medians of `runs` timings of `work`, in ms.
Timing median(int runs, const std::function<void()>& work) {
    std::vector<double> cpu, wall;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        double c0 = cpuMs();
        work();
        cpu.push_back(cpuMs() - c0);
        wall.push_back(msSince(t0));
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(wall.begin(), wall.end());
    return {cpu[cpu.size() / 2], wall[wall.size() / 2]};
}

Timing once(const std::function<void()>& work) { return median(1, work); }

std::shared_ptr<View> constrained(std::shared_ptr<View> v) {
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

// 500 views: 100 rows of a label, an icon, a value and a divider, plus the row itself,
// chained top to bottom with inequalities, priorities and intrinsic sizes.
void layoutBench() {
    auto root = View::make<RootView>(Device::phone());
    std::vector<LayoutConstraintPtr> tops;
    std::shared_ptr<View> previous;
    auto build = Clock::now();
    double buildCpu = cpuMs();
    for (int r = 0; r < 100; ++r) {
        auto row = constrained(View::make<View>());
        root->addSubview(row);
        auto title = View::make<Label>();
        title->setTranslatesAutoresizingMaskIntoConstraints(false);
        title->setText("Server " + std::to_string(r));
        auto value = View::make<Label>();
        value->setTranslatesAutoresizingMaskIntoConstraints(false);
        value->setText("192.168.0." + std::to_string(r));
        value->setContentHuggingPriority(LayoutPriority::defaultHigh, LayoutConstraintAxis::horizontal);
        auto icon = constrained(View::make<View>());
        auto divider = constrained(View::make<View>());
        for (auto& v : std::vector<std::shared_ptr<View>>{title, value, icon, divider}) row->addSubview(v);
        auto top = previous ? row->topAnchor().constraintEqualTo(previous->bottomAnchor(), 8)
                            : row->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide().topAnchor());
        tops.push_back(top);
        auto wish = row->heightAnchor().constraintEqualToConstant(44);
        wish->setPriority(LayoutPriority::defaultHigh);
        LayoutConstraint::activate({
            top,
            wish,
            row->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16),
            row->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16),
            row->heightAnchor().constraintGreaterThanOrEqualTo(title->heightAnchor(), 1, 12),
            icon->leadingAnchor().constraintEqualTo(row->leadingAnchor()),
            icon->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
            icon->widthAnchor().constraintEqualToConstant(24),
            icon->heightAnchor().constraintEqualTo(icon->widthAnchor()),
            title->leadingAnchor().constraintEqualTo(icon->trailingAnchor(), 8),
            title->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
            value->leadingAnchor().constraintGreaterThanOrEqualTo(title->trailingAnchor(), 8),
            value->trailingAnchor().constraintEqualTo(row->trailingAnchor()),
            value->centerYAnchor().constraintEqualTo(row->centerYAnchor()),
            divider->leadingAnchor().constraintEqualTo(title->leadingAnchor()),
            divider->trailingAnchor().constraintEqualTo(row->trailingAnchor()),
            divider->bottomAnchor().constraintEqualTo(row->bottomAnchor()),
            divider->heightAnchor().constraintEqualToConstant(1),
        });
        previous = row;
    }
    Timing buildMs{cpuMs() - buildCpu, msSince(build)};
    Timing firstMs = once([&] { root->layoutIfNeeded(); });
    // Incremental: one constant changes, the solver updates in place.
    int flip = 0;
    Timing changeMs = median(21, [&] {
        tops[50]->setConstant(8 + (++flip % 2) * 10);
        root->layoutIfNeeded();
    });
    // Rotation-like resize: the root's frame changes and everything follows.
    Timing resizeMs = median(11, [&] {
        root->setFrame({0, 0, (++flip % 2) ? 844.0 : 390.0, 844});
        root->layoutIfNeeded();
    });
    std::printf("layout, 500 views in 100 rows                   cpu ms    wall ms\n");
    std::printf("  build the tree and activate constraints   %8.2f   %8.2f\n", buildMs.cpu, buildMs.wall);
    std::printf("  first solve and layout pass                %8.2f   %8.2f\n", firstMs.cpu, firstMs.wall);
    std::printf("  change one constant, re-solve, lay out     %8.2f   %8.2f  (median)\n", changeMs.cpu, changeMs.wall);
    std::printf("  resize the root, re-solve, lay out         %8.2f   %8.2f  (median)\n", resizeMs.cpu, resizeMs.wall);
}

ImagePtr picture() {
    int w = 600, h = 400;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, w, h);
    cairo_pattern_add_color_stop_rgb(p, 0, 0.2, 0.1, 0.4);
    cairo_pattern_add_color_stop_rgb(p, 1, 0.9, 0.5, 0.3);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    for (int i = 0; i < 40; ++i) {
        cairo_set_source_rgba(cr, 1, 1, 1, 0.1);
        cairo_arc(cr, (i * 97) % w, (i * 53) % h, 20 + i, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    ImagePtr image = Image::fromSurface(s, 3);
    cairo_surface_destroy(s);
    return image;
}

// A phone screen of eight picture cards (gradient, rounded corners, picture, heart, title) under
// a blurred top bar.
std::shared_ptr<RootView> cardScreen() {
    auto root = View::make<RootView>(Device::phone());
    velmora::applyScreenBackground(*root);
    ImagePtr pic = picture();
    std::vector<std::shared_ptr<View>> cards;
    for (int i = 0; i < 8; ++i) {
        auto card = constrained(View::make<View>());
        card->layer().setCornerRadius(24);
        card->setClipsToBounds(true);
        auto image = constrained(View::make<ImageView>());
        std::static_pointer_cast<ImageView>(image)->setImage(pic);
        image->layer().setCornerRadius(16);
        image->setClipsToBounds(true);
        auto heart = constrained(View::make<ImageView>());
        std::static_pointer_cast<ImageView>(heart)->setImage(Image::named(i % 2 ? "like-btn-true" : "like-btn-false"));
        auto title = View::make<Label>();
        title->setTranslatesAutoresizingMaskIntoConstraints(false);
        title->setText("Catalog item number " + std::to_string(i + 1) + " with a longer title");
        title->setFont(Font::named("TitilliumWeb-SemiBold", 18));
        title->setTextColor(Color::rgba8(0xFC, 0xFA, 0xFE));
        title->setNumberOfLines(3);
        title->setTextAlignment(TextAlignment::center);
        card->addSubview(image);
        card->addSubview(heart);
        card->addSubview(title);
        root->addSubview(card);
        int r = i / 2, c = i % 2;
        LayoutConstraint::activate({
            c == 0 ? card->leadingAnchor().constraintEqualTo(root->leadingAnchor(), 16)
                   : card->leadingAnchor().constraintEqualTo(cards[i - 1]->trailingAnchor(), 12),
            r == 0 ? card->topAnchor().constraintEqualTo(root->safeAreaLayoutGuide().topAnchor(), 60)
                   : card->topAnchor().constraintEqualTo(cards[i - 2]->bottomAnchor(), 12),
            card->heightAnchor().constraintEqualToConstant(170),
            image->topAnchor().constraintEqualTo(card->topAnchor(), 9),
            image->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 9),
            image->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -9),
            image->heightAnchor().constraintEqualToConstant(100),
            heart->widthAnchor().constraintEqualToConstant(32),
            heart->heightAnchor().constraintEqualToConstant(32),
            heart->topAnchor().constraintEqualTo(image->topAnchor(), 8),
            heart->leadingAnchor().constraintEqualTo(image->leadingAnchor(), 8),
            title->leadingAnchor().constraintEqualTo(card->leadingAnchor(), 12),
            title->trailingAnchor().constraintEqualTo(card->trailingAnchor(), -12),
            title->topAnchor().constraintEqualTo(image->bottomAnchor(), 8),
        });
        if (c == 1) {
            card->widthAnchor().constraintEqualTo(cards[i - 1]->widthAnchor())->setActive(true);
            card->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -16)->setActive(true);
        }
        cards.push_back(card);
    }
    auto bar = View::make<VisualEffectView>(BlurEffect{BlurEffect::Style::dark});
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(bar);
    auto title = View::make<Label>();
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setText("Mods");
    title->setFont(Font::named("TitilliumWeb-SemiBold", 22));
    title->setTextColor(Color::white());
    bar->contentView().addSubview(title);
    LayoutConstraint::activate({
        bar->topAnchor().constraintEqualTo(root->topAnchor()),
        bar->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        bar->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        bar->heightAnchor().constraintEqualToConstant(100),
        title->centerXAnchor().constraintEqualTo(bar->centerXAnchor()),
        title->bottomAnchor().constraintEqualTo(bar->bottomAnchor(), -10),
    });
    root->layoutIfNeeded();
    for (auto& card : cards) velmora::applyCardGradient(*card);
    return root;
}

void drawBench(int frames) {
    auto root = cardScreen();
    Renderer full(3);
    full.setCachingEnabled(false);
    Renderer cached(3);
    cached.render(*root);  // fills the caches
    Timing fullMs = median(frames, [&] { full.render(*root); });
    Timing cachedMs = median(frames, [&] { cached.render(*root); });
    // One card's title changes each frame: that view alone is drawn again.
    auto* label = dynamic_cast<Label*>(root->subviews()[1]->subviews()[2].get());
    int n = 0;
    Timing oneChangeMs = median(frames, [&] {
        label->setText("Catalog item " + std::to_string(++n));
        cached.render(*root);
    });
    std::printf("drawing, 8 picture cards + blurred bar, phone at 3x   cpu ms    wall ms   (per frame, median of %d)\n",
                frames);
    std::printf("  full redraw                                %8.2f   %8.2f\n", fullMs.cpu, fullMs.wall);
    std::printf("  composite from cached content              %8.2f   %8.2f\n", cachedMs.cpu, cachedMs.wall);
    std::printf("  composite, one card's title changed        %8.2f   %8.2f\n", oneChangeMs.cpu, oneChangeMs.wall);
    std::printf("  goal <= 8 ms per frame (cached composite, cpu): %s\n", cachedMs.cpu <= 8 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 31;
    bool layout = true, draw = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--layout-only"))
            draw = false;
        else if (!std::strcmp(argv[i], "--draw-only"))
            layout = false;
        else {
            std::fprintf(stderr, "usage: ui_bench [--frames N] [--layout-only | --draw-only]\n");
            return 2;
        }
    }
    RunLoop::main().useVirtualClock();
    Device::setCurrent(Device::phone());
    if (layout) layoutBench();
    if (draw) drawBench(frames);
    return 0;
}
