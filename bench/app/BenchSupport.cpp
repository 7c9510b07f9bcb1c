/*
 * Times and sizes benchmark work: Timing::measure reads msSince, processCpuMs and minorFaults
 * around each piece of work, median, worst and percentile reduce the samples, and memoryMb and
 * resetPeakMemory read and restart the resident memory figures in /proc. BenchFolder owns a fresh
 * /tmp folder for one run.
 */
#include "bench/app/BenchSupport.h"

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace benchsupport {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_minflt);
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    // Works on a sorted copy and takes the upper middle for even counts: {4,1,3,2} sorts to
    // {1,2,3,4}, and index 2 gives 3.
    return values[values.size() / 2];
}

double worst(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    // The index is p times the count, clamped to the last: p = 0.95 over 20 figures gives index
    // 19, and p = 1 also gives the largest.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

double memoryMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    return -1;
}

void resetPeakMemory() {
    malloc_trim(0);
    // Writing 5 to clear_refs resets the kernel's peak resident size (VmHWM) to the current one.
    std::ofstream("/proc/self/clear_refs") << "5";
}

BenchFolder::BenchFolder(const std::string& name) {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

BenchFolder::~BenchFolder() {
    if (!made()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace benchsupport
