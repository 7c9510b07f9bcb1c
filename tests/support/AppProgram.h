#pragma once
// The velmora program run by a test on an AppTestBed's folders and settings (in English, the
// network reported as Wi-Fi): headless, or in a real SDL window on a virtual X display of the
// test's own (Xvfb, SDL's software renderer: a virtual display has no GPU). Arguments are
// passed to the program as they are, never through a shell.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/AppTestBed.h"

namespace testsupport {

// An X server of its own on a free display number (Xvfb -displayfd), 1280x1024 at 24 bits,
// stopped at scope exit.
class VirtualDisplay {
public:
    // Whether Xvfb is installed.
    static bool available();
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N"; empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

enum class Display { headless, window };
inline void PrintTo(Display display, std::ostream* out) {
    *out << (display == Display::window ? "window" : "headless");
}

struct ProgramResult {
    int status = -1;     // as waitpid gives it
    std::string output;  // standard output and standard error, interleaved as written
    bool exitedWith(int code) const;
};

class AppProgram {
public:
    explicit AppProgram(const AppTestBed& bed) : bed_(bed) {}

    // A variable for the program's environment beside those of the bed.
    void setEnvironment(std::string name, std::string value) { extraEnvironment_[std::move(name)] = std::move(value); }

    // Runs velmora with `arguments` and --headless or --window, to its end (a ceiling of 8
    // minutes only against a hang); each line of its output goes to `onLine` as it comes.
    ProgramResult run(std::vector<std::string> arguments, Display display = Display::headless,
                      const std::function<void(const std::string&)>& onLine = {});

    // Runs app/flows/<flow>.yaml on `device` with `arguments` naming what to show (nothing for
    // the whole app; "--screen", "catalog", ...), its output into the bed's out(); the program
    // must end with status 0 and "Flow passed (headless|window)" (test failures otherwise).
    // The program's whole output.
    std::string runFlow(const std::vector<std::string>& arguments, std::string_view flow, std::string_view device,
                        Display display = Display::headless,
                        const std::function<void(const std::string&)>& onLine = {});

    // Starts velmora headless with `arguments` without waiting, its output into `log`; -1
    // (a test failure) when it cannot be started.
    pid_t start(const std::vector<std::string>& arguments, const std::filesystem::path& log);

private:
    std::vector<std::string> environment(Display display);

    const AppTestBed& bed_;
    std::map<std::string, std::string> extraEnvironment_;
    std::optional<VirtualDisplay> display_;  // started at the first run in a window
};

}  // namespace testsupport
