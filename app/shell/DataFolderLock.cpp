/*
 * Holds an exclusive flock on the lock file in the data folder through an owned descriptor.
 * acquire opens or creates the file, tries the lock without waiting, and on success writes the
 * current process id into it. The move-only object closes the descriptor, and with it the lock,
 * when it is destroyed or assigned over.
 */
#include "app/shell/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

// The process id the lock file names, if it names one.
std::optional<pid_t> holderNamedIn(int fd) {
    char text[32] = {};
    // Reads at most 31 bytes from the start and leaves the last byte zero. from_chars parses the
    // leading digits, so "1234\n" gives 1234, while empty, non-numeric or non-positive text gives
    // nothing.
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text, text + n, pid);
    if (error != std::errc() || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

std::string DataFolderLock::Refusal::message(const std::filesystem::path& folder) const {
    if (!heldByAnother) return "cannot lock the data folder " + folder.string() + ": " + reason;
    std::string who = holder ? "another velmora (process " + std::to_string(*holder) + ")" : "another velmora";
    return who + " is already running on the data folder " + folder.string() +
           "; quit it first, or give this one another folder with VELMORA_DATA_DIR";
}

std::optional<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& folder, Refusal* refusal) {
    Refusal ignored;
    Refusal& out = refusal ? *refusal : ignored;
    const auto path = folder / kFileName;
    // O_NOFOLLOW makes open fail when the lock file is a symbolic link, and O_CLOEXEC keeps the
    // descriptor out of child processes. A new file is readable and writable by its owner only.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        out.reason = path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // Only EWOULDBLOCK is read as another instance holding the lock. The descriptor is still
        // open at this point, so the holder's id can be read before it is closed.
        if (error == EWOULDBLOCK) {
            out.heldByAnother = true;
            out.holder = holderNamedIn(fd);
        } else {
            out.reason = path.string() + ": " + std::strerror(error);
        }
        ::close(fd);
        return std::nullopt;
    }
    // Ours now: name this process for an instance that is refused.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first keeps a shorter id from leaving digits of an earlier holder behind. A
    // failed write is ignored because the lock is already held.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    return DataFolderLock(fd);
}

// The source is left with -1, so its destructor closes nothing.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        // Closing the old descriptor releases any lock this object held before it takes over the
        // other's.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace velmora
