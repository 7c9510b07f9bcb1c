/*
 * Runs an application from the command line. It parses the options, picks the device preset and
 * chooses a windowed or headless host. It then either runs a flow through FlowRunner, or launches
 * the app for a screenshot, a view tree dump, an interactive window or a timed headless run. Exit
 * status is 0 on success, 1 when a run, flow or write fails, and 2 for bad options, an unknown
 * device or a flow that does not parse.
 */
#include "platform/host/HostMain.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "platform/foundation/HeapRetention.h"
#include "platform/foundation/MemoryPressure.h"
#include "platform/host/FlowRunner.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/SdlHost.h"
#include "platform/notifications/RemoteNotificationCenter.h"
#include "platform/tracking/TrackingManager.h"
#include "platform/ui/kit/DevicePresets.h"

namespace platform {

namespace {

struct Options {
    // Unset means choose by whether a display is available; --window or --headless forces the
    // choice.
    std::optional<bool> window;
    std::string device = "phone";
    std::string locale;
    std::optional<std::filesystem::path> flow;
    std::filesystem::path out = "flow-output";
    std::optional<std::filesystem::path> dumpViewTree;
    std::optional<std::filesystem::path> screenshot;
    double seconds = 1;
    std::optional<TrackingManager::HostOption> tracking;
    // Record whether --device or --locale were given, so a flow's own settings are overridden only
    // by explicit flags, not by these defaults.
    bool deviceGiven = false;
    bool localeGiven = false;
};

void usage(const char* program) {
    std::cerr << "usage: " << program
              << " [--window|--headless] [--device phone|tablet] [--locale CODE] [--flow FILE] [--out DIR]"
                 " [--dump-view-tree FILE] [--screenshot FILE] [--seconds N] [--tracking allow|deny|ask]\n";
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Consumes the next argument; at the end of the list it yields nothing, so a trailing
        // --out fails parsing.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        // An unknown flag, a flag missing its value or an unknown --tracking name fails the whole
        // parse; --seconds is read with atof, so text that is not a number gives 0.
        if (a == "--window")
            o.window = true;
        else if (a == "--headless")
            o.window = false;
        else if (a == "--device" && (v = value()))
            o.device = *v, o.deviceGiven = true;
        else if (a == "--locale" && (v = value()))
            o.locale = *v, o.localeGiven = true;
        else if (a == "--flow" && (v = value()))
            o.flow = *v;
        else if (a == "--out" && (v = value()))
            o.out = *v;
        else if (a == "--dump-view-tree" && (v = value()))
            o.dumpViewTree = *v;
        else if (a == "--screenshot" && (v = value()))
            o.screenshot = *v;
        else if (a == "--seconds" && (v = value()))
            o.seconds = std::atof(v->c_str());
        else if (a == "--tracking" && (v = value()) && TrackingManager::hostOptionNamed(*v))
            o.tracking = TrackingManager::hostOptionNamed(*v);
        else
            return std::nullopt;
    }
    return o;
}

bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // Either X11 or Wayland counts, but only when its variable is set and non-empty.
    return (x && *x) || (w && *w);
}

}  // namespace

int hostMain(int argc, char** argv, const AppDefinition& app) {
    auto options = parse(argc, argv);
    if (!options) {
        usage(argv[0]);
        return 2;
    }
    // A name devicePreset does not know exits with 2 before any host is made.
    auto device = devicePreset(options->device, options->locale);
    if (!device) {
        std::cerr << "unknown device " << options->device << " (phone or tablet)\n";
        return 2;
    }
    Device::setCurrent(*device);
    // Caches that ask for it, and the heap, give back their memory when the system runs short.
    retainFreedHeapMemory();
    MemoryPressure::shared().startWatchingSystem();
    if (options->tracking) TrackingManager::applyHostOption(*options->tracking);

    // With neither --window nor --headless, a window is tried only when a display variable is set.
    bool wantWindow = options->window.value_or(displayAvailable());
    std::unique_ptr<Host> host;
    SdlHost* sdl = nullptr;
    if (wantWindow) {
        auto s = std::make_unique<SdlHost>();
        if (auto error = s->open()) {
            // Failing to open is fatal only when --window asked for it; otherwise the run drops to
            // headless.
            if (options->window.value_or(false)) {
                std::cerr << error->c_str() << "\n";
                return 1;
            }
            std::cerr << *error << "; running headless\n";
        } else {
            s->setOutputDirectory(options->out);
            // sdl stays null on the headless path; it picks the label in the pass message and the
            // interactive branch below.
            sdl = s.get();
            host = std::move(s);
        }
    }
    if (!host) host = std::make_unique<HeadlessHost>();

    int status = 0;
    if (options->flow) {
        FlowOptions fo;
        fo.outputDirectory = options->out;
        // Only explicit flags are copied, so unset optionals leave the flow's own device and
        // locale in force.
        if (options->deviceGiven) fo.device = options->device;
        if (options->localeGiven) fo.locale = options->locale;
        fo.progress = [](const std::string& line) { std::cout << line << std::endl; };
        try {
            FlowScript script = FlowScript::load(*options->flow);
            FlowResult result = FlowRunner(*host, app, fo).run(script);
            // Output paths are listed even when the flow fails.
            for (auto& p : result.screenshots) std::cout << "screenshot " << p.string() << "\n";
            for (auto& p : result.viewTrees) std::cout << "view tree " << p.string() << "\n";
            if (result.passed) {
                std::cout << "Flow passed (" << (sdl ? "window" : "headless") << "): " << options->flow->string()
                          << "\n";
            } else {
                std::cerr << result.message << "\n";
                status = 1;
            }
        } catch (const FlowParseError& e) {
            std::cerr << options->flow->string() << ": " << e.what() << "\n";
            status = 2;
        }
    } else {
        host->launch(app, *device);
        if (options->dumpViewTree || options->screenshot) {
            // Both outputs are attempted even if the first fails; the success lines print only
            // when neither failed.
            if (options->dumpViewTree && !host->writeViewTree(*options->dumpViewTree)) status = 1;
            if (options->screenshot && !host->writeScreenshot(*options->screenshot)) status = 1;
            if (status == 0 && options->dumpViewTree)
                std::cout << "View tree written to " << options->dumpViewTree->string() << "\n";
            if (status == 0 && options->screenshot)
                std::cout << "Screenshot written to " << options->screenshot->string() << "\n";
        } else if (sdl) {
            std::cout << "Press F8 to switch the network (offline, Wi-Fi, cellular) and F12 to write the view tree "
                         "as JSON into "
                      << options->out.string() << "\n";
            sdl->runUntilClosed();
        } else {
            try {
                // Headless with no outputs requested: run the virtual clock for --seconds (1 by
                // default), then settle.
                host->runFor(options->seconds);
                host->settle();
            } catch (const OutstandingWorkTimeout& e) {
                std::cerr << e.what() << "\n";
                status = 1;
            }
            // Written into the --out folder, flow-output by default.
            auto path = options->out / "headless.png";
            if (host->writeScreenshot(path))
                std::cout << "No display: ran headless; screenshot written to " << path.string() << "\n";
            else
                status = 1;
        }
    }
    // Reached on every path past the host set-up, so the app ends before the process does.
    Application::shared().terminate();
    // The run is over: the connection kept for the app's pushes goes with it.
    RemoteNotificationCenter::shared().reset();
    return status;
}

}  // namespace platform
