/*
 * Implements the parts of Host that both hosts share: launching the app, routing input to the
 * current window, settling after each action, and writing screenshots and view trees.
 */
#include "platform/host/Host.h"

#include <chrono>
#include <fstream>

#include "platform/foundation/IdlingResources.h"
#include "platform/foundation/Log.h"
#include "platform/render/Renderer.h"
#include "platform/ui/kit/ViewTreeDump.h"

namespace platform {

bool hasRunningAnimations(View& root) {
    // Depth-first; stops at the first view found animating.
    if (root.hasAnimations()) return true;
    for (auto& s : root.subviews())
        if (hasRunningAnimations(*s)) return true;
    return false;
}

void Host::launch(const AppDefinition& app, const Device& device) {
    Application::shared().terminate();
    // Without a delegate factory the app is launched with a null delegate.
    Application::shared().launch(app.makeDelegate ? app.makeDelegate() : nullptr, device, app.makeSceneDelegate);
    if (Window* w = window()) windowDidChange(*w);
    settle();
}

Window* Host::window() const {
    // Falls back to the first window when none is key.
    if (Window* key = Application::shared().keyWindow()) return key;
    auto windows = Application::shared().windows();
    return windows.empty() ? nullptr : windows.front();
}

void Host::touch(Window::TouchPhase phase, Point location) {
    if (Window* w = window()) w->sendTouch(phase, location);
}

void Host::typeText(const std::string& text) {
    if (Window* w = window()) w->sendText(text);
}

void Host::pressKey(EditingKey key) {
    if (Window* w = window()) w->sendKey(key);
}

void Host::settle(double limit) {
    if (!usesVirtualTime()) {
        // Only the real clock polls here, in 10 ms slices; the virtual clock does this waiting
        // inside runFor.
        constexpr auto kIdleCeiling = std::chrono::seconds(10);
        const IdlingResources& idling = IdlingResources::shared();
        const auto deadline = std::chrono::steady_clock::now() + kIdleCeiling;
        while (!idling.isIdle() && std::chrono::steady_clock::now() < deadline) runFor(0.01);
    }
    runFor(0);
    Window* w = window();
    if (!w) return;
    w->updateIfNeeded();
    double waited = 0;
    // The window is looked up again each round because a step may replace it; with the default
    // limit of 3 s this runs at most 180 frames of 1/60 s.
    while (waited < limit && (w = window()) && hasRunningAnimations(*w)) {
        step(1.0 / 60);
        waited += 1.0 / 60;
    }
    if ((w = window())) {
        w->updateIfNeeded();
        w->layoutIfNeeded();
    }
}

namespace {

// The window laid out, ready to be written to `path` (whose folder is made): null without one.
Window* windowToWrite(Window* w, const std::filesystem::path& path) {
    if (!w) return nullptr;
    std::error_code ec;
    // Errors making the folder are not raised here; they show up as a failed write.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    w->layoutIfNeeded();
    return w;
}

}  // namespace

bool Host::writeScreenshot(const std::filesystem::path& path) {
    Window* w = windowToWrite(window(), path);
    return w && Renderer::snapshot(*w, w->scale()).writePng(path);
}

bool Host::writeViewTree(const std::filesystem::path& path) {
    Window* w = windowToWrite(window(), path);
    if (!w) return false;
    std::ofstream out(path);
    out << viewTreeJson(*w) << "\n";
    // False when the stream could not be opened or written.
    return static_cast<bool>(out);
}

}  // namespace platform
