// Scrolling a 10,000-item collection of picture cards on the phone at 3x: milliseconds per
// frame (layout of the new offset, cells handed out and reused, and drawing the window) and
// how many cells were ever made against what fits on screen plus one line.
// Usage: uikit_scroll_bench [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "app/shell/ScreenAppearance.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/ui/kit/CollectionView.h"
#include "platform/ui/kit/Window.h"

using namespace platform;

namespace {

class PictureCard : public CollectionViewCell {
public:
    explicit PictureCard(const Rect& frame) : CollectionViewCell(frame) {
        setClipsToBounds(true);
        layer().setCornerRadius(24);
        velmora::applyCardGradient(*this);
        picture = View::make<ImageView>(Image::named("background"));
        picture->setContentMode(ContentMode::scaleToFill);
        picture->setClipsToBounds(true);
        picture->layer().setCornerRadius(16);
        title = View::make<Label>();
        title->setTextColor(Color::rgba8(0xFC, 0xFA, 0xFE));
        // Falls back to the 18 pt system font when the named font cannot be loaded.
        title->setFont(Font::named("TitilliumWeb-SemiBold", 18).value_or(Font::systemFont(18)));
        title->setNumberOfLines(3);
        title->setTextAlignment(TextAlignment::center);
        for (auto v : std::vector<std::shared_ptr<View>>{picture, title}) {
            addSubview(v);
            v->setTranslatesAutoresizingMaskIntoConstraints(false);
        }
        LayoutConstraint::activate({
            picture->topAnchor().constraintEqualTo(topAnchor(), 9),
            picture->leadingAnchor().constraintEqualTo(leadingAnchor(), 9),
            picture->trailingAnchor().constraintEqualTo(trailingAnchor(), -9),
            picture->heightAnchor().constraintEqualToConstant(134),
            title->topAnchor().constraintEqualTo(picture->bottomAnchor(), 8),
            title->leadingAnchor().constraintEqualTo(leadingAnchor(), 12),
            title->trailingAnchor().constraintEqualTo(trailingAnchor(), -12),
        });
    }
    // Clears the old title when a cell is reused. The picture is the same image on every card, so
    // it is left in place.
    void prepareForReuse() override {
        CollectionViewCell::prepareForReuse();
        title->setText("");
    }
    std::shared_ptr<ImageView> picture;
    std::shared_ptr<Label> title;
};

// One object serves as both the data source and the flow-layout delegate for the grid. It reports
// 10,000 items and sizes them into two columns.
class Cards : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    int numberOfItemsInSection(CollectionView&, int) override { return 10000; }
    std::shared_ptr<CollectionViewCell> cellForItemAt(CollectionView& view, const IndexPath& indexPath) override {
        // The cast is unchecked. It relies on "PictureCard" having been registered with the
        // PictureCard class before the first dequeue.
        auto cell = std::static_pointer_cast<PictureCard>(view.dequeueReusableCell("PictureCard", indexPath));
        cell->title->setText("Track pack " + std::to_string(indexPath.item));
        return cell;
    }
    std::optional<Size> sizeForItemAt(CollectionView& view, CollectionViewFlowLayout& layout,
                                      const IndexPath&) override {
        EdgeInsets in = layout.sectionInset();
        // Two columns share the width left after the side insets and twice the interitem spacing.
        // With a 390 pt view, 16 pt side insets and a spacing of 10, w = (390 - 20 - 32) / 2 =
        // 169, giving a 169 x 253.5 cell.
        double w = (view.frame().width() - (layout.minimumInteritemSpacing() * 2 + in.left + in.right)) / 2;
        return Size{w, w * 1.5};
    }
};

// Nearest-rank percentile on a sorted copy: the index is floor(p * n), clamped to n - 1. For 600
// samples, p = 0.95 picks index 570, and p = 1.0 picks the maximum. v must not be empty.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    // At least 10 frames, so the percentile inputs are never empty. A non-numeric argument parses
    // as 0 and becomes 10. The default of 600 frames is 5 s at 120 Hz.
    int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 600;
    RunLoop::main().useVirtualClock();
    Device::setCurrent(Device::phone());
    auto window = View::make<Window>(Device::phone());
    window->setBackgroundColor(Color::rgba8(0x19, 0x14, 0x1F));
    auto cards = std::make_shared<Cards>();
    // Placed at y = 100 with a height of 744, the grid ends at 844, the bottom of the 390 x 844
    // screen.
    auto grid = View::make<CollectionView>(Rect{0, 100, 390, 744});
    grid->collectionViewLayout().setSectionInset({16, 16, 96, 16});
    grid->registerClass<PictureCard>("PictureCard");
    grid->setDataSource(cards);
    grid->setDelegate(cards);
    grid->setShowsVerticalScrollIndicator(false);
    window->addSubview(grid);
    // Lays out before the first render so the first screen's cells exist and can be counted.
    window->layoutIfNeeded();

    Renderer renderer(window->scale());
    renderer.render(*window);  // first frame: every card drawn once
    // Seeds the maximum with the first screen; the loop raises it as rows cross the edges.
    std::size_t maxVisible = grid->visibleCells().size();

    // 120 Hz scrolling at about 1,400 points a second: 12 points a frame.
    std::vector<double> ms, layoutMs;
    ms.reserve(static_cast<std::size_t>(frames));
    int drawnContents = 0;
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        // At 12 pt a frame, 600 frames scroll 7,200 pt.
        grid->scrollBy(0, 12);
        window->layoutIfNeeded();
        auto tl = std::chrono::steady_clock::now();
        // This interval covers the scroll and the layout it triggers, before any drawing.
        layoutMs.push_back(std::chrono::duration<double, std::milli>(tl - t0).count());
        renderer.render(*window);
        auto t1 = std::chrono::steady_clock::now();
        // Measured from the same t0, so frame time minus layout time is the drawing time.
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // Counts views whose contents were redrawn this frame, as opposed to reused from cache.
        drawnContents += renderer.lastFrameStats().contentsDrawn;
        maxVisible = std::max(maxVisible, grid->visibleCells().size());
    }
    double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    // Matches the two columns from sizeForItemAt, so one extra line means two extra cells.
    const int columns = 2;
    // At 390 x 844 pt and scale 3, this prints 1170x2532.
    std::printf("scrolling 10,000 picture cards, phone 390x844 at 3x (%dx%d px), %d frames of 12 pt\n",
                static_cast<int>(window->bounds().width() * window->scale()),
                static_cast<int>(window->bounds().height() * window->scale()), frames);
    std::printf("  ms per frame: mean %.2f  p50 %.2f  p95 %.2f  max %.2f  (goal <= 8.00)\n", mean, percentile(ms, 0.5),
                percentile(ms, 0.95), percentile(ms, 1.0));
    double layoutMean = std::accumulate(layoutMs.begin(), layoutMs.end(), 0.0) / static_cast<double>(layoutMs.size());
    // Both vectors hold one sample per frame, so drawing is the difference of the means.
    std::printf("  of which scrolling and layout %.2f, drawing %.2f\n", layoutMean, mean - layoutMean);
    std::printf("  scrolled %.0f pt, last item on screen %d\n", grid->contentOffset().y,
                grid->indexPathsForVisibleItems().empty() ? -1 : grid->indexPathsForVisibleItems().back().item);
    // With at most 10 visible cells, the limit is 12: 12 cells created prints "ok", 13 prints
    // "OVER".
    std::printf("  cells created %d; most visible at once %zu; limit visible + one line = %zu -> %s\n",
                grid->cellsCreated(), maxVisible, maxVisible + columns,
                static_cast<std::size_t>(grid->cellsCreated()) <= maxVisible + columns ? "ok" : "OVER");
    std::printf("  view contents drawn while scrolling: %.2f per frame (the rest composited from cache)\n",
                static_cast<double>(drawnContents) / frames);
    std::printf("  goal %s\n", mean <= 8.0 ? "met" : "missed");
    // Exits with 0 even when the goal is missed or cells go over the limit; the result is only
    // printed.
    return 0;
}
