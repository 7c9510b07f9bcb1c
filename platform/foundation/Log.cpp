/*
 * Writes debug lines to standard output under one process-wide mutex, first handing each line to
 * every live LogCapture. Captures register in their constructor and unregister in their destructor
 * under that same mutex, so log() never reaches a destroyed capture.
 */
#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstdio>

namespace platform {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
std::vector<LogCapture*>& captures() {  // GUARDED_BY(sinkMutex())
    static std::vector<LogCapture*> c;
    return c;
}

}  // namespace

void log(std::string_view line) {
    std::lock_guard lock(sinkMutex());
    bool echo = true;
    for (LogCapture* c : captures()) {
        c->append(line);
        // A single capture with echo off silences standard output for the line, whatever the other
        // captures ask.
        if (c->echo_ == LogCapture::Echo::off) echo = false;
    }
    if (echo) {
        std::string out(line);
        out.push_back('\n');
        // Line and newline go out in one write while the sink lock is held, so lines from
        // different threads cannot interleave.
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
}

LogCapture::LogCapture(Echo echo) : echo_(echo) {
    std::lock_guard lock(sinkMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    std::lock_guard lock(sinkMutex());
    auto& c = captures();
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void LogCapture::append(std::string_view line) {
    // Called with sinkMutex held, so the lock order is always sinkMutex, then the capture's own
    // mutex.
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

size_t LogCapture::countStartingWith(std::string_view prefix) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace platform
