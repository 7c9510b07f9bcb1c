#pragma once
// The debug log: one line per event on standard output. Any thread may call; lines written
// from several threads never interleave. Tests can capture lines with LogCapture.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Writes `line` and a newline as one unit.
void log(std::string_view line);

// While alive, records every logged line (lines still reach standard output unless `echo`
// is Echo::off). Captures nest; each sees every line logged during its life.
class LogCapture {
public:
    enum class Echo { on, off };
    explicit LogCapture(Echo echo = Echo::off);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // True when some captured line contains `text`.
    bool contains(std::string_view text) const;
    // Number of captured lines that start with `prefix`.
    size_t countStartingWith(std::string_view prefix) const;
    void clear();

private:
    friend void log(std::string_view line);
    void append(std::string_view line);
    Echo echo_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;  // GUARDED_BY(mutex_)
};

}  // namespace platform
