// A 256 MB archive from the local catalog server through a temporary link: the app's fetch
// beside the curl command-line tool on the same link, and the peak memory of the process
// that fetched it (VmHWM, measured in a child process that does nothing else). Every figure is
// the median of its rounds; the rounds interleave the fetchers, so that all see the same load.
//
// Usage: remote_archive_bench [--size-mb N] [--rounds N]
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "bench/remote/BenchCatalog.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

using namespace remotebench;

namespace {

// The catalog path of the generated archive; main writes the file and asks the server for its
// temporary link under this same path.
constexpr const char* kArchivePath = "/mods/big-archive.zip";

// Peak resident set of this process in kB, from the VmHWM line of /proc/self/status; std::atol
// skips the spaces after the colon and stops at the unit, so "VmHWM:   524288 kB" gives 524288,
// and -1 means no such line was found.
long vmHighWaterKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// First field of /proc/loadavg, the one-minute load average; stays 0 when the file cannot be read.
double loadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Takes the vector by value, so sorting leaves the caller's order alone; an even count averages
// the two middle values, so {3, 1, 4, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs `command` through the shell and collects its standard output only, since stderr goes to the
// terminal; an empty string comes back when popen fails, which the callers parse as zero bytes and
// so as a failed fetch.
std::string runCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    return output;
}

// Child: fetch `link` the way the app fetches an archive, print "bytes seconds vmhwm_kb".
int childFetch(const std::string& link) {
    platform::RunLoop::main();
    platform::LogCapture quiet;
    // A defaults file of its own in the temp directory, so the child does not share the parent's
    // defaults file; the controller is built from default settings and this defaults object, with
    // no URLSession argument, unlike connectedController.
    platform::UserDefaults defaults(std::filesystem::temp_directory_path() / "velmora-bench-unused-defaults.json");
    velmora::DropBoxFileManagementController controller(velmora::RemoteContentSettings{}, defaults);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::size_t bytes = 0;
    platform::TemporaryLinkResult result;
    result.link = link;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    // The callback records the time first, then publishes bytes and done under the mutex and wakes
    // the waiter, while this thread blocks on the condition variable instead of running the main
    // loop; the size cap is the controller's own maximumArchiveBytes, the same cap fetchHere
    // passes.
    controller.fetchViaTemporaryLink(
        result, std::nullopt,
        [&](std::optional<platform::Data> data) {
            seconds = secondsSince(start);
            std::lock_guard lock(m);
            bytes = data ? data->size() : 0;
            done = true;
            cv.notify_all();
        },
        "Error downloading RAR file: ", controller.settings().maximumArchiveBytes);
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
    // One line "bytes seconds vmhwm_kb", which fetchInChild parses in that order; VmHWM is read
    // after the fetch, so it covers the whole download in a process that did nothing else.
    std::cout << bytes << " " << seconds << " " << vmHighWaterKilobytes() << "\n";
    // Exit status 1 when no data arrived; the parent judges only by the byte count it parses, not
    // by this status.
    return bytes ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Child mode needs exactly two arguments, so the "--child-fetch LINK" that fetchInChild passes
    // never mixes with the option flags.
    if (argc == 3 && std::strcmp(argv[1], "--child-fetch") == 0) return childFetch(argv[2]);
    std::size_t sizeMb = 256;
    int rounds = 5;
    // Options are read in pairs: an unknown flag and its value are skipped, and a trailing flag
    // with no value is ignored. --rounds is clamped to at least 1 so every median below has a
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size-mb") == 0) sizeMb = std::stoul(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    // Archive size in bytes: the default 256 MiB gives 268435456.
    const std::size_t size = sizeMb * 1024 * 1024;

    platform::RunLoop::main();
    platform::LogCapture quiet;
    BenchCatalog catalog;
    // Seed 7 makes the archive's bytes the same on every run.
    catalog.writeFile(kArchivePath, size, 7);
    if (!catalog.start()) {
        std::cerr << "cannot start the local catalog server\n";
        return 1;
    }
    platform::URLSession session;
    platform::UserDefaults defaults(catalog.root().parent_path() /
                                    (catalog.root().filename().string() + "-defaults.json"));
    auto controller = connectedController(catalog, session, defaults);
    if (!controller) {
        std::cerr << "no access token from the local catalog server\n";
        return 1;
    }
    std::optional<std::string> link;
    bool linked = false;
    // The link is requested once here and reused by every fetch of every round.
    controller->dropBoxClientInstance()->files().getTemporaryLink(kArchivePath, [&](auto result, auto) {
        if (result) link = result->link;
        linked = true;
    });
    // Gives up after 30 seconds without an answer, or when the answer carried no link.
    if (!runMainLoopUntil([&] { return linked; }, 30) || !link) {
        std::cerr << "no temporary link\n";
        return 1;
    }

    // In this process: the loader is warm, as in the running app.
    auto fetchHere = [&]() -> double {
        // Kept atomic because the completion writes them while this thread polls done.load() from
        // the main loop.
        std::atomic<std::size_t> bytes{0};
        std::atomic<bool> done{false};
        platform::TemporaryLinkResult result;
        result.link = *link;
        const auto start = std::chrono::steady_clock::now();
        std::atomic<double> seconds{0};
        controller->fetchViaTemporaryLink(
            result, std::nullopt,
            [&](std::optional<platform::Data> data) {
                seconds = secondsSince(start);
                bytes = data ? data->size() : 0;
                done = true;
            },
            "Error downloading RAR file: ", controller->settings().maximumArchiveBytes);
        // The loop's own result is not checked: after 600 seconds without completion bytes stays
        // 0, and the size check below returns -1.
        runMainLoopUntil([&] { return done.load(); }, 600);
        return bytes == size ? seconds.load() : -1;
    };
    // curl writes the body to `output` and prints only "size_download time_total" through -w; -sS
    // hides the progress bar but keeps errors. A short download, or unparsable output leaving
    // curlBytes at 0, returns -1.
    auto curlSeconds = [&](const std::string& output) -> double {
        std::istringstream curl(
            runCommand("curl -sS -o '" + output + "' -w '%{size_download} %{time_total}' '" + *link + "'"));
        double curlBytes = 0, seconds = 0;
        curl >> curlBytes >> seconds;
        return curlBytes == static_cast<double>(size) ? seconds : -1;
    };
    const std::string curlFile =
        (catalog.root().parent_path() / (catalog.root().filename().string() + "-curl.bin")).string();
    // The child is this same executable, found through /proc/self/exe and started in --child-fetch
    // mode.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<double> curlTimes, curlFileTimes, appTimes, childTimes;
    long peakKb = 0;
    std::vector<double> pairedRatios;
    // hwm receives the child's VmHWM in kB; the child's time starts just before its fetch call,
    // after its controller is built, so process start-up is not counted.
    auto fetchInChild = [&](long& hwm) -> double {
        std::istringstream child(runCommand("'" + self + "' --child-fetch '" + *link + "'"));
        double childBytes = 0, childSeconds = 0;
        child >> childBytes >> childSeconds >> hwm;
        return childBytes == static_cast<double>(size) ? childSeconds : -1;
    };
    for (int round = 0; round < rounds; ++round) {
        // curl and the fresh process run back to back, in turns first, so that each pair
        // sees the same load.
        long hwm = 0;
        double toNull = 0, childSeconds = 0;
        if (round % 2 == 0) {
            toNull = curlSeconds("/dev/null");
            childSeconds = fetchInChild(hwm);
        } else {
            childSeconds = fetchInChild(hwm);
            toNull = curlSeconds("/dev/null");
        }
        // The file curl wrote is removed at once, so each round writes a fresh file and at most
        // one copy of the archive sits on disk.
        const double toFile = curlSeconds(curlFile);
        std::filesystem::remove(curlFile);
        const double here = fetchHere();
        // Any short fetch ends the run with status 1 rather than letting a failed time into the
        // medians.
        if (toNull < 0 || toFile < 0 || here < 0 || childSeconds < 0) {
            std::cerr << "a fetch did not bring the whole archive\n";
            return 1;
        }
        curlTimes.push_back(toNull);
        curlFileTimes.push_back(toFile);
        appTimes.push_back(here);
        childTimes.push_back(childSeconds);
        // curl's time over the child's time equals the child's throughput over curl's for the same
        // size: 2.0 s against 2.5 s gives 0.80.
        pairedRatios.push_back(toNull / childSeconds);
        // Only the largest child VmHWM is kept; this process's own memory never enters the figure.
        peakKb = std::max(peakKb, hwm);
        std::printf(
            "round %d: curl to /dev/null %.3f s, velmora in a fresh process %.3f s (ratio %.2f, peak memory "
            "%.1f MiB); curl to a file %.3f s, velmora in this process %.3f s\n",
            round + 1, toNull, childSeconds, toNull / childSeconds, hwm / 1024.0, toFile, here);
    }
    const double mib = static_cast<double>(size) / (1024.0 * 1024.0);
    // Rates are MiB over the median time, not medians of per-round rates: 256 MiB in a median 2.0
    // s gives 128 MiB/s.
    const double curlRate = mib / median(curlTimes), appRate = mib / median(appTimes);
    const double curlFileRate = mib / median(curlFileTimes), childRate = mib / median(childTimes);
    // Memory allowance of 1.3 times the archive plus 64 MiB, so a 256 MiB archive allows 396.8
    // MiB.
    const double limitMib = 1.3 * mib + 64.0;
    const double peakMib = peakKb / 1024.0;
    std::printf("archive: %.0f MiB through a temporary link of the local catalog server (median of %d rounds)\n", mib,
                rounds);
    std::printf("curl command-line tool to /dev/null: %.1f MiB/s; to a file: %.1f MiB/s\n", curlRate, curlFileRate);
    std::printf(
        "velmora fetchViaTemporaryLink into memory: %.1f MiB/s in a fresh process (like the curl tool); "
        "%.1f MiB/s in this process, which also runs the server\n",
        childRate, appRate);
    std::printf("machine load (1 min): %.1f on %ld cores; figures under load vary from run to run\n", loadAverage(),
                ::sysconf(_SC_NPROCESSORS_ONLN));
    // The goal compares the medians of the fresh-process fetch and of curl to /dev/null;
    // median(pairedRatios) takes the same comparison round by round.
    const double ratio = childRate / curlRate;
    std::printf(
        "throughput ratio velmora/curl to /dev/null: %.2f in a fresh process (goal >= 0.80: %s; median of the "
        "rounds' own ratios %.2f), %.2f in this process; velmora in a fresh process against curl writing a "
        "file: %.2f\n",
        ratio, ratio >= 0.8 ? "met" : "MISSED", median(pairedRatios), appRate / curlRate, childRate / curlFileRate);
    std::printf(
        "peak memory of the fetching process: %.1f MiB = %.2f x archive; limit 1.3 x archive + 64 MiB = %.1f MiB "
        "(ratio %.2f: %s)\n",
        peakMib, peakMib / mib, limitMib, peakMib / limitMib, peakMib <= limitMib ? "met" : "MISSED");
    return 0;
}
