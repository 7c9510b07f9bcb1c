#pragma once
// What the benchmarks share: elapsed and CPU milliseconds of a piece of work, the median, worst
// and percentiles of such figures, the memory of the process, and a folder of their own.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start);
// CPU time of the whole process, in ms.
double processCpuMs();
// CPU time of the calling thread, in ms: what a piece of work costs the thread, whatever else
// the machine runs meanwhile.
double threadCpuMs();
// Pages the process touched for the first time (fresh memory is costly on some machines).
double minorFaults();

// Elapsed and CPU milliseconds of one piece of work.
struct Timing {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> faults;

    template <class Work>
    void measure(Work&& work) {
        const auto start = Clock::now();
        const double cpuStart = processCpuMs();
        const double faultsStart = minorFaults();
        work();
        wall.push_back(msSince(start));
        cpu.push_back(processCpuMs() - cpuStart);
        faults.push_back(minorFaults() - faultsStart);
    }
};

// The median of figures; -1 for none.
double median(std::vector<double> values);
double worst(const std::vector<double>& values);
// The figure at `p` (0 to 1) of the sorted figures.
double percentile(std::vector<double> values, double p);

// Memory of the process: "VmHWM" (peak) or "VmRSS" (now) in MB.
double memoryMb(const char* field);
// Starts the peak over from what the process holds now.
void resetPeakMemory();

// A new folder under /tmp, removed with what it holds at the end.
class BenchFolder {
public:
    // `name` goes into the folder's name; made() tells whether the folder could be made.
    explicit BenchFolder(const std::string& name);
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace benchsupport
