/*
 * Shows the key window in an SDL window and drives the main run loop from SDL's event queue.
 * open() creates the window and renderer, routes run-loop wake-ups through a registered SDL event
 * and backs the general pasteboard with the SDL clipboard; resizeFor() sets factor_ (points to
 * window pixels) and a Renderer at the output's pixel density. Each pump() runs due work, updates
 * the window, presents when frameWanted_ is set or animations run, then sleeps until the next
 * timer or event and passes every queued event to handle(). Synthetic touches, text and keys are
 * pushed as SDL events and pumped once, so they follow the same path as real input.
 */
#include "platform/host/SdlHost.h"

#include <SDL2/SDL.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/FirstFrameReport.h"
#include "platform/net/NetworkConditioner.h"
#include "platform/ui/kit/Pasteboard.h"

namespace platform {

namespace {

// The desktop clipboard, through SDL.
class SdlClipboard : public Pasteboard::Backend {
public:
    // Returns nothing both when SDL reports no text and when fetching it fails; otherwise copies
    // the text and frees SDL's buffer.
    std::optional<std::string> string() override {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* text = SDL_GetClipboardText();
        if (!text) return std::nullopt;
        std::string out = text;
        SDL_free(text);
        return out;
    }
    void setString(const std::string& text) override { SDL_SetClipboardText(text.c_str()); }
};

// Negative when t has already passed; pump clamps that to zero.
double secondsUntil(TimePoint t) { return std::chrono::duration<double>(t - RunLoop::main().now()).count(); }

}  // namespace

SdlHost::SdlHost() = default;

// The wake handler is unhooked first, so threads that post work stop pushing events into a queue
// being torn down; the clipboard backend is reset only when open() got as far as a window.
SdlHost::~SdlHost() {
    RunLoop::main().setWakeHandler({});
    if (window_) Pasteboard::general().setBackend(nullptr);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Opening twice returns success and does nothing. The window is created hidden and shown only
// after resizeFor has given it its final size and position.
std::optional<std::string> SdlHost::open() {
    if (window_) return std::nullopt;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::string("no display: ") + SDL_GetError();
    const Device& d = Device::current();
    window_ = SDL_CreateWindow("Velmora", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               static_cast<int>(d.screenSize.width), static_cast<int>(d.screenSize.height),
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        std::string err = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return "cannot open a window: " + err;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // Falls back to a software renderer when no accelerated one can be made.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return std::string("cannot draw in the window: ") + SDL_GetError();
    // The wake handler captures only the event type, not this, because it may run on any thread;
    // handle() has no case for that type, so the event's only effect is to end
    // SDL_WaitEventTimeout early so pump runs the posted work.
    wakeEvent_ = SDL_RegisterEvents(1);
    unsigned type = wakeEvent_;
    RunLoop::main().useRealClock();
    RunLoop::main().setWakeHandler([type] {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);  // thread-safe
    });
    Pasteboard::general().setBackend(std::make_unique<SdlClipboard>());
    SDL_StartTextInput();
    resizeFor(d);
    SDL_ShowWindow(window_);
    return std::nullopt;
}

void SdlHost::resizeFor(const Device& device) {
    // Points to window pixels: as large as the preset, scaled down to fit the usable display.
    SDL_Rect usable{0, 0, 1280, 1024};
    SDL_GetDisplayUsableBounds(0, &usable);
    // Example: a 390 by 844 preset on a usable area of 1920 by 800 gives min(1, 4.63, 0.90) =
    // 0.90, so the window is 351 by 760 pixels; on a larger display the factor stays 1. A fit of
    // zero or less falls back to 1.
    double fit = std::min({1.0, usable.w * 0.95 / device.screenSize.width, usable.h * 0.95 / device.screenSize.height});
    factor_ = fit > 0 ? fit : 1;
    SDL_SetWindowSize(window_, static_cast<int>(std::lround(device.screenSize.width * factor_)),
                      static_cast<int>(std::lround(device.screenSize.height * factor_)));
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    int pw = 0, ph = 0;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    // The frame is drawn at the window's real pixel density (high-DPI displays give more pixels).
    double pixelScale = pw > 0 ? pw / device.screenSize.width : factor_;
    // Example: a 351-pixel-wide window whose renderer output is 702 pixels gives 702 / 390 = 1.8
    // pixels per point; when the output size can't be read, the window factor is used.
    frameRenderer_ = std::make_unique<Renderer>(pixelScale);
    frameWanted_ = true;
}

// After this, any display request from the view tree only marks a frame as wanted; the drawing
// itself happens in the next pump.
void SdlHost::windowDidChange(Window& window) {
    if (!window_) return;
    resizeFor(window.device());
    window.setDisplayHandler([this](RootView&) { frameWanted_ = true; });
    frameWanted_ = true;
}

// Inverse of the scaling in touch(): with factor 0.9, window pixel (180, 90) becomes point (200,
// 100).
Point SdlHost::toPoints(double x, double y) const { return {x / factor_, y / factor_}; }

void SdlHost::present() {
    Window* w = window();
    if (!w || !frameRenderer_) return;
    // Layout comes first so the renderer draws current geometry.
    w->layoutIfNeeded();
    const Bitmap& frame = frameRenderer_->render(*w, Color::black());
    int fw = frame.pixelWidth(), fh = frame.pixelHeight();
    // The streaming texture is recreated only when the frame's pixel size changes, as after a
    // device switch.
    if (!texture_ || fw != textureW_ || fh != textureH_) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, fw, fh);
        textureW_ = fw;
        textureH_ = fh;
    }
    // If texture creation failed, frameWanted_ stays set, so the next pump tries again.
    if (!texture_) return;
    cairo_surface_t* s = frame.surface();
    // Cairo must flush pending drawing before its pixel data is read directly.
    cairo_surface_flush(s);
    SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    // Cleared only once a frame has reached the screen.
    frameWanted_ = false;
    FirstFrameReport::frameDrawn();
}

void SdlHost::handle(const SDL_Event& e) {
    Window* w = window();
    switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
        // Exposure and resizes need a redraw even when nothing in the view tree changed.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            frameWanted_ = true;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Only the left button makes touches; mouseDown_ makes motion count as a moved touch only
        // between a left press and its release.
        if (w && e.button.button == SDL_BUTTON_LEFT) {
            mouseDown_ = true;
            w->sendTouch(Window::TouchPhase::began, toPoints(e.button.x, e.button.y));
        }
        break;
    case SDL_MOUSEMOTION:
        if (w && mouseDown_) w->sendTouch(Window::TouchPhase::moved, toPoints(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (w && mouseDown_ && e.button.button == SDL_BUTTON_LEFT) {
            mouseDown_ = false;
            w->sendTouch(Window::TouchPhase::ended, toPoints(e.button.x, e.button.y));
        }
        break;
    case SDL_MOUSEWHEEL:
        if (w) {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            // One notch up (preciseY 1) becomes dy -40, negated again when SDL reports a flipped
            // wheel; the scroll is aimed at the current mouse position.
            double dy = -e.wheel.preciseY * 40, dx = e.wheel.preciseX * 40;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy, dx = -dx;
            w->sendScroll(toPoints(mx, my), dx, dy);
        }
        break;
    case SDL_TEXTINPUT:
        if (w) w->sendText(e.text.text);
        break;
    case SDL_KEYDOWN: {
        if (!w) break;
        // Any Control key counts; letters map to editing keys only with it held, so plain a, c, x
        // or v reach the window only as SDL_TEXTINPUT.
        bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        std::optional<EditingKey> key;
        switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE: key = EditingKey::backspace; break;
        case SDLK_DELETE: key = EditingKey::deleteForward; break;
        case SDLK_LEFT: key = EditingKey::left; break;
        case SDLK_RIGHT: key = EditingKey::right; break;
        case SDLK_HOME: key = EditingKey::home; break;
        case SDLK_END: key = EditingKey::end; break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: key = EditingKey::enter; break;
        case SDLK_ESCAPE: key = EditingKey::escape; break;
        case SDLK_TAB: key = EditingKey::tab; break;
        case SDLK_a:
            if (ctrl) key = EditingKey::selectAll;
            break;
        case SDLK_c:
            if (ctrl) key = EditingKey::copy;
            break;
        case SDLK_x:
            if (ctrl) key = EditingKey::cut;
            break;
        case SDLK_v:
            if (ctrl) key = EditingKey::paste;
            break;
        case SDLK_F8: {
            // The network conditioner: offline, Wi-Fi, cellular, offline...
            NetworkCondition next = NetworkCondition::offline;
            // Cycle: offline goes to Wi-Fi, Wi-Fi to cellular, and cellular or the unconditioned
            // real network to offline.
            if (NetworkConditioner::condition() == NetworkCondition::offline)
                next = NetworkCondition::wifi;
            else if (NetworkConditioner::condition() == NetworkCondition::wifi)
                next = NetworkCondition::cellular;
            NetworkConditioner::setCondition(next);
            std::cout << "Network: " << NetworkConditioner::nameOf(next) << std::endl;
            break;
        }
        case SDLK_F12: {
            // The counter is bumped first, so the first dump is view-tree-1.json.
            auto path = outputDirectory_ / ("view-tree-" + std::to_string(++dumps_) + ".json");
            if (writeViewTree(path)) std::cout << "View tree written to " << path.string() << std::endl;
            break;
        }
        default: break;
        }
        if (key) w->sendKey(*key);
        break;
    }
    default: break;
    }
}

// The wait is the smallest of maxWaitSeconds, the time to the next run-loop timer and, while
// animations run, 1/120 s, which rounds up to 9 ms. Events are handled after presenting, so their
// effect is drawn on the following pump; after the first event, every already queued one is
// drained without waiting.
void SdlHost::pump(double maxWaitSeconds) {
    auto next = RunLoop::main().runDueWork();
    if (Window* w = window()) {
        w->updateIfNeeded();
        if (frameWanted_ || hasRunningAnimations(*w)) present();
    }
    double wait = maxWaitSeconds;
    if (next) wait = std::min(wait, std::max(0.0, secondsUntil(*next)));
    if (Window* w = window(); w && hasRunningAnimations(*w)) wait = std::min(wait, 1.0 / 120);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, static_cast<int>(std::ceil(wait * 1000)))) {
        handle(e);
        while (SDL_PollEvent(&e)) handle(e);
    }
}

// Measures real time; the do-while pumps at least once even for zero seconds, and closing the
// window ends it early.
void SdlHost::runFor(double seconds) {
    auto end = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    do {
        double left = std::chrono::duration<double>(end - std::chrono::steady_clock::now()).count();
        pump(std::max(0.0, left));
    } while (!quit_ && std::chrono::steady_clock::now() < end);
}

// Synthetic input goes through SDL's queue like the real mouse and keyboard.
void SdlHost::touch(Window::TouchPhase phase, Point location) {
    // Points become window pixels through factor_, the inverse of toPoints. Pumping once with no
    // wait handles the event at once; a moved touch is delivered only after an earlier began set
    // mouseDown_.
    SDL_Event e{};
    int x = static_cast<int>(std::lround(location.x * factor_)),
        y = static_cast<int>(std::lround(location.y * factor_));
    if (phase == Window::TouchPhase::moved) {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.type = phase == Window::TouchPhase::began ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    if (window_) e.button.windowID = SDL_GetWindowID(window_);
    SDL_PushEvent(&e);
    pump(0);
}

void SdlHost::typeText(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Text longer than SDL's fixed event buffer is cut to fit with room for the terminating zero,
    // so a long string arrives truncated.
    std::size_t n = std::min(text.size(), sizeof e.text.text - 1);
    std::memcpy(e.text.text, text.data(), n);
    e.text.text[n] = 0;
    SDL_PushEvent(&e);
    pump(0);
}

void SdlHost::pressKey(EditingKey key) {
    SDL_Keycode code = 0;
    Uint16 mod = 0;
    switch (key) {
    case EditingKey::backspace: code = SDLK_BACKSPACE; break;
    case EditingKey::deleteForward: code = SDLK_DELETE; break;
    case EditingKey::left: code = SDLK_LEFT; break;
    case EditingKey::right: code = SDLK_RIGHT; break;
    case EditingKey::home: code = SDLK_HOME; break;
    case EditingKey::end: code = SDLK_END; break;
    case EditingKey::enter: code = SDLK_RETURN; break;
    case EditingKey::tab: code = SDLK_TAB; break;
    case EditingKey::escape: code = SDLK_ESCAPE; break;
    // Left Control passes handle()'s KMOD_CTRL test, so each key maps back to the same EditingKey
    // there.
    case EditingKey::selectAll: code = SDLK_a, mod = KMOD_LCTRL; break;
    case EditingKey::copy: code = SDLK_c, mod = KMOD_LCTRL; break;
    case EditingKey::cut: code = SDLK_x, mod = KMOD_LCTRL; break;
    case EditingKey::paste: code = SDLK_v, mod = KMOD_LCTRL; break;
    }
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    pump(0);
}

// Wakes at least every half second even when idle.
void SdlHost::runUntilClosed() {
    while (!quit_) pump(0.5);
}

}  // namespace platform
