#pragma once
// SdlHost: shows the application's key window in an SDL2 window sized by the device preset
// and scaled down to fit the display. The mouse becomes touches (left button), the wheel
// scrolls, typed text and editing keys go to the first responder, the desktop clipboard backs
// the general pasteboard, F8 switches the network (offline, Wi-Fi, cellular in turn) and F12
// writes the view tree as JSON. Frames are drawn at the
// window's pixel size whenever the view tree asks for display.
//
// It runs the main run loop itself: it sleeps in SDL_WaitEventTimeout until the next timer or
// an event, and work posted from other threads wakes it with an SDL user event.
// Main thread only (SDL's video calls must stay on it).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/Host.h"
#include "platform/render/Renderer.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace platform {

class SdlHost : public Host {
public:
    // Opens nothing yet; open() fails (returning an error text) when there is no display.
    SdlHost();
    ~SdlHost() override;

    std::optional<std::string> open();
    bool isOpen() const { return window_ != nullptr; }
    // Where F12 writes view trees.
    void setOutputDirectory(std::filesystem::path dir) { outputDirectory_ = std::move(dir); }

    void runFor(double seconds) override;
    void touch(Window::TouchPhase phase, Point location) override;
    void typeText(const std::string& text) override;
    void pressKey(EditingKey key) override;
    bool usesVirtualTime() const override { return false; }
    // Runs until the window is closed.
    void runUntilClosed();
    bool closeRequested() const { return quit_; }
    // The display scale: window pixels per point.
    double displayFactor() const { return factor_; }

protected:
    void windowDidChange(Window& window) override;

private:
    void pump(double maxWaitSeconds);
    void handle(const SDL_Event& event);
    void present();
    void resizeFor(const Device& device);
    Point toPoints(double x, double y) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureW_ = 0, textureH_ = 0;
    unsigned wakeEvent_ = 0;
    double factor_ = 1;
    bool quit_ = false;
    bool mouseDown_ = false;
    bool frameWanted_ = true;
    int dumps_ = 0;
    std::filesystem::path outputDirectory_ = ".";
    std::unique_ptr<Renderer> frameRenderer_;
};

}  // namespace platform
