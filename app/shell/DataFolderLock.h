#pragma once
// One running app per data folder: an exclusive lock (flock) on "velmora.lock" in the folder,
// held while the DataFolderLock lives (the kernel lets it go when the process ends, however it
// ends). The file holds the holder's process id, which a refused instance names. Two programs
// sharing one store and one user-defaults file would each overwrite what the other wrote.
//
// Any thread; a lock object is not shared between threads.
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace velmora {

class DataFolderLock {
public:
    static constexpr const char* kFileName = "velmora.lock";

    struct Refusal {
        // Another process holds the lock (`holder` is its id when the file names one), or the
        // lock file could not be opened or locked (`reason`).
        bool heldByAnother = false;
        std::optional<pid_t> holder;
        std::string reason;
        // One line for the user.
        std::string message(const std::filesystem::path& folder) const;
    };

    // Takes the lock of `folder` (which must exist), without waiting.
    static std::optional<DataFolderLock> acquire(const std::filesystem::path& folder, Refusal* refusal);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace velmora
