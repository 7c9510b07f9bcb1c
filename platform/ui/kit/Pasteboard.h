#pragma once
// The general pasteboard: the desktop clipboard when a window host provides one, otherwise a
// clipboard inside this process (headless runs and tests).
// Threads: main thread (the desktop clipboard is reached through the window system).
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    // Where the strings go; a host installs one for the desktop clipboard.
    struct Backend {
        virtual ~Backend() = default;
        virtual std::optional<std::string> string() = 0;
        virtual void setString(const std::string& text) = 0;
    };

    static Pasteboard& general();

    std::optional<std::string> string() const;
    void setString(const std::string& text);
    bool hasStrings() const { return string().has_value(); }
    // The count of changes since start (any writer in this process).
    long changeCount() const { return changeCount_; }

    // Null restores the in-process clipboard.
    void setBackend(std::unique_ptr<Backend> backend);

private:
    Pasteboard();
    std::unique_ptr<Backend> backend_;
    long changeCount_ = 0;
};

}  // namespace platform
