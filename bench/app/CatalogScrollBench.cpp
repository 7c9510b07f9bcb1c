// The catalog screen's grid of 10,000 items on the phone at 3x, each with a real preview
// picture stored in the store as bytes (not yet decoded): JPEG and PNG pictures painted as the
// demo catalog paints them, 600 x 400 pixels. Printed beside their goals in one run:
// - pictures decoded per second by the app's decoder, beside libjpeg-turbo (TurboJPEG) and
//   libpng decoding the same files in a loop;
// - peak memory after scrolling the whole grid from top to bottom (goal <= 250 MB with the
//   screen's picture cache limit);
// - milliseconds per frame while scrolling at 2,880 points a second (24 points a frame at
//   120 Hz), p50 and p95 (goal p95 <= 8 ms), from the stored bytes, beside the same frames drawn
//   from pictures decoded in advance.
// Frames are driven directly on the virtual clock: each frame runs the main queue's work that is
// due (pictures decoded off the main thread arrive here), lays out and draws the window. Pictures
// are decoded on the screen's own decoding queue while the frames go on, as in the app.
// No network: loads and picture downloads never answer.
// Usage: app_catalog_scroll_bench [frames]
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/data/ContentDatabase.h"
#include "bench/app/BenchSupport.h"
#include "bench/app/CatalogBench.h"
#include "platform/foundation/HeapRetention.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/render/Renderer.h"
#include "tools/demo-catalog/PreviewPainter.h"

using namespace benchsupport;
using namespace platform;
using namespace velmora;

namespace {

constexpr int kItems = 10000;
constexpr int kPictures = 48;  // distinct pictures, half JPEG and half PNG, shared out over the items
constexpr int kWidth = 600, kHeight = 400;

// Milliseconds of each frame: elapsed, and the main thread's CPU time.
struct Frames {
    std::vector<double> wall;
    std::vector<double> cpu;
};

struct Picture {
    Data bytes;
    bool jpeg = false;
};

// RGBA pixels of a PNG, with libpng.
std::vector<unsigned char> pngPixels(const Data& png, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<unsigned char> pixels;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return pixels;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

std::vector<Picture> paintPictures() {
    democatalog::PreviewPainter painter;
    tjhandle encoder = tjInitCompress();
    std::vector<Picture> pictures;
    const char* names[] = {"Night Rally",   "Coastal Drift",     "Turbo Livery",
                           "Vintage Track", "Summer Sound Pack", "Neon Crowd Pack"};
    for (int i = 0; i < kPictures; ++i) {
        democatalog::PreviewRequest request;
        request.title = std::string(names[i % 6]) + " " + std::to_string(i);
        request.caption = "MODS";
        request.seed = static_cast<std::uint64_t>(i) + 1;
        request.width = kWidth;
        request.height = kHeight;
        std::string png = painter.paintPng(request);
        Picture picture{Data::fromString(png), i % 2 == 0};
        if (picture.jpeg) {
            int width = 0, height = 0;
            auto rgba = pngPixels(picture.bytes, width, height);
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            if (rgba.empty() || tjCompress2(encoder, rgba.data(), width, 0, height, TJPF_RGBA, &jpeg, &size, TJSAMP_420,
                                            85, TJFLAG_ACCURATEDCT) != 0)
                return {};
            picture.bytes = Data(Bytes(jpeg, jpeg + size));
            tjFree(jpeg);
        }
        pictures.push_back(std::move(picture));
    }
    tjDestroy(encoder);
    return pictures;
}

// Pictures decoded per second by `decode`, over the pictures of one kind, for about `seconds`.
double decodesPerSecond(const std::vector<Picture>& pictures, bool jpeg, double seconds,
                        const std::function<bool(const Data&)>& decode) {
    int count = 0;
    auto start = Clock::now();
    while (msSince(start) < seconds * 1000)
        for (const Picture& picture : pictures)
            if (picture.jpeg == jpeg) {
                if (!decode(picture.bytes)) return 0;
                ++count;
            }
    return count / (msSince(start) / 1000);
}

// A catalog screen shown alone in a phone window, with the renderer that draws its frames.
struct ShownScreen : ShownCatalogScreen {
    Renderer renderer{3};

    ShownScreen() {
        renderer.setScale(window->scale());
        frame();
    }
    // One frame: the main queue's due work, layout and drawing.
    void frame() {
        RunLoop::main().advance(std::chrono::microseconds(8333));
        RunLoop::main().runDueWork();
        window->layoutIfNeeded();
        renderer.render(*window);
    }
    // Scrolls by `points` a frame for `frames` frames (or to the end); the milliseconds of each.
    Frames scroll(double points, int frames) {
        CollectionView& grid = screen->collectionView();
        Frames ms;
        for (int i = 0; i < frames; ++i) {
            auto start = Clock::now();
            const double cpuStart = threadCpuMs();
            const double bottom = grid.contentSize().height - grid.bounds().height();
            if (grid.contentOffset().y >= bottom) break;
            grid.setContentOffset({0, std::min(bottom, grid.contentOffset().y + points)}, false);
            frame();
            ms.wall.push_back(msSince(start));
            ms.cpu.push_back(threadCpuMs() - cpuStart);
        }
        return ms;
    }
    // Lets the pictures still being decoded arrive.
    void settle() {
        ModulatedCollectionMappingScreen::pictureDecodingQueue().sync([] {});
        frame();
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1200;
    const BenchFolder bench("velmora-catalog-scroll-bench");
    if (!bench.made()) return 1;
    const std::filesystem::path& folder = bench.path();
    ContentDatabase::useFile(folder / "default.db");
    retainFreedHeapMemory();  // as the app's host does
    RunLoop::main().useVirtualClock();
    Device::setCurrent(Device::phone());

    std::vector<Picture> pictures = paintPictures();
    if (pictures.size() != kPictures) {
        std::fprintf(stderr, "could not paint the pictures\n");
        return 1;
    }
    std::size_t storedBytes = 0;
    {
        std::vector<MainStruct> items;
        for (int i = 0; i < kItems; ++i) {
            MainStruct m = benchItem(i);
            const Picture& picture = pictures[static_cast<std::size_t>(i % kPictures)];
            m.image = m.id.str() + (picture.jpeg ? ".jpg" : ".png");
            m.description = "A " + std::string(kTitleKinds[i % 5]) + " for the " + kTitleWords[i % 8] +
                            " series: tuned for long races, with its own sounds, liveries and a readme.";
            m.imageData = picture.bytes;
            storedBytes += picture.bytes.size();
            items.push_back(std::move(m));
        }
        itemStoreService(EnhancementDetailScreenTypeEnum::mops).saveItems(items);
    }
    std::size_t jpegBytes = 0, pngBytes = 0;
    for (const Picture& p : pictures) (p.jpeg ? jpegBytes : pngBytes) += p.bytes.size();
    std::printf(
        "catalog grid of %d items on the phone at 3x, each with a stored %dx%d preview "
        "(JPEG about %zu KB, PNG about %zu KB; %.0f MB stored in all)\n",
        kItems, kWidth, kHeight, jpegBytes / (kPictures / 2) / 1024, pngBytes / (kPictures / 2) / 1024,
        static_cast<double>(storedBytes) / (1 << 20));

    // Decoding, one thread.
    tjhandle decoder = tjInitDecompress();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    const double appJpeg =
        decodesPerSecond(pictures, true, 1, [](const Data& b) { return Image::fromData(b) != nullptr; });
    const double turbo = decodesPerSecond(pictures, true, 1, [&](const Data& b) {
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        if (tjDecompressHeader3(decoder, b.data(), b.size(), &width, &height, &subsampling, &colourspace) != 0)
            return false;
        pixels.resize(static_cast<std::size_t>(width) * height * 4);
        return tjDecompress2(decoder, b.data(), b.size(), pixels.data(), width, 0, height, TJPF_BGRX, 0) == 0;
    });
    const double appPng =
        decodesPerSecond(pictures, false, 1, [](const Data& b) { return Image::fromData(b) != nullptr; });
    const double libpng = decodesPerSecond(pictures, false, 1, [&](const Data& b) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, b.data(), b.size())) return false;
        image.format = PNG_FORMAT_BGRA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        return png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    });
    tjDestroy(decoder);
    std::printf(
        "pictures decoded per second (one thread): JPEG %.0f, libjpeg-turbo (TurboJPEG, BGRX) %.0f (%.2fx); "
        "PNG %.0f, libpng (simplified API, BGRA) %.0f (%.2fx)\n",
        appJpeg, turbo, appJpeg / turbo, appPng, libpng, appPng / libpng);

    // Memory: the whole grid, top to bottom, about a row a frame.
    resetPeakMemory();
    const double before = memoryMb("VmRSS");
    int memoryFrames = 0;
    double lastItemShown = 0;
    {
        ShownScreen shown;
        memoryFrames = static_cast<int>(shown.scroll(240, 1 << 30).wall.size());
        shown.settle();
        auto visible = shown.screen->collectionView().indexPathsForVisibleItems();
        lastItemShown = visible.empty() ? -1 : visible.back().item;
    }
    const double peak = memoryMb("VmHWM");
    std::printf(
        "peak memory scrolling the whole grid top to bottom (%d frames of 240 pt, last item shown %d): "
        "%.0f MB (%.0f MB before the screen; goal <= 250 MB, picture cache limit %zu MB)\n",
        memoryFrames, static_cast<int>(lastItemShown), peak, before,
        ModulatedCollectionMappingScreen::kImageCacheCostLimit >> 20);

    // Frames, from the stored bytes and from pictures decoded in advance.
    Frames fromBytes, decoded;
    {
        ShownScreen shown;
        fromBytes = shown.scroll(24, frames);
    }
    {
        std::vector<ImagePtr> images;
        for (const Picture& p : pictures) images.push_back(Image::fromData(p.bytes));
        ShownScreen shown;
        auto& cache = *shown.screen->imageCache;
        cache.removeAllObjects();
        for (int i = 0; i < kItems; ++i) cache.setObject("item_" + std::to_string(i), images[i % kPictures], 0);
        shown.screen->collectionView().reloadData();
        shown.frame();
        decoded = shown.scroll(24, frames);
    }
    std::printf(
        "scrolling at 2,880 pt/s (%zu frames of 24 pt at 120 Hz), ms per frame, elapsed and [main thread CPU]:\n",
        fromBytes.wall.size());
    auto line = [](const char* what, const Frames& f) {
        std::printf("  %-28s p50 %5.2f [%5.2f]  p95 %5.2f [%5.2f]  max %6.2f [%6.2f]\n", what, percentile(f.wall, 0.5),
                    percentile(f.cpu, 0.5), percentile(f.wall, 0.95), percentile(f.cpu, 0.95), percentile(f.wall, 1),
                    percentile(f.cpu, 1));
    };
    line("from stored bytes:", fromBytes);
    line("from pictures decoded ahead:", decoded);
    std::printf("  goal p95 <= 8 ms from stored bytes: %s elapsed, %s in main thread CPU\n",
                percentile(fromBytes.wall, 0.95) <= 8 ? "met" : "missed",
                percentile(fromBytes.cpu, 0.95) <= 8 ? "met" : "missed");
    return 0;
}
