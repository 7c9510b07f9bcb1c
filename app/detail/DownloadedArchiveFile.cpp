/*
 * Saves a downloaded archive's bytes under a checked file name inside a private per-user folder,
 * and removes temporary files left by writes that ended early. write checks the name, opens the
 * base folder, then opens each of the two levels below it through openPrivateLevel relative to its
 * parent's descriptor. It then creates an exclusive, locked temporary file, writes it in two
 * halves around a stop point, syncs it and renames it to the final name. sweepLeftTemporaries
 * relies on that lock: a temporary file it can lock without waiting belongs to no live write and
 * is removed. Every error is a platform::Error in the POSIX domain, with an errno code and a
 * readable description.
 */
#include "app/detail/DownloadedArchiveFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/foundation/StopPoints.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Every error built here carries this domain, with an errno value as its code.
constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";

// The message becomes the error's localized description; the code is passed through unchanged.
platform::Error failure(int code, const std::string& what) {
    return platform::Error{kPosixDomain, code, {{platform::Error::kLocalizedDescriptionKey, what}}};
}

// Appends the C library's text for `code` after a colon, so the description says both what failed
// and why.
platform::Error systemFailure(int code, const std::string& what) {
    return failure(code, what + ": " + std::strerror(code));
}

// Counts an unset, empty or relative value as missing, so defaultBase only takes a variable that
// names an absolute folder.
const char* absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value && *value == '/' ? value : nullptr;
}

// Closes its descriptor when it goes.
class FileDescriptor {
public:
    // -1 means nothing is owned; the destructor and close() both skip it.
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false when closing reported an error (a delayed write error).
    bool close() {
        // fd_ is cleared before closing, so the destructor never closes the same number a second
        // time, even when close fails.
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Opens (making it when missing, 0700) the folder `name` inside `parent`, never through a link;
// it must belong to the user, and access by others is taken away.
std::variant<int, platform::Error> openPrivateLevel(int parent, const char* name, const fs::path& shown) {
    // EEXIST is accepted because the level is reused by every write; whether the existing entry
    // really is a folder is checked by the openat below.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return systemFailure(errno, "Cannot make " + shown.string());
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        int code = errno;
        // O_NOFOLLOW on a link fails with ELOOP, O_DIRECTORY on a non-folder with ENOTDIR.
        return systemFailure(code, shown.string() + " is not a folder of its own");
    }
    // The checks run on the opened descriptor, so they apply to the folder actually opened and not
    // to whatever the name points to later.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int code = errno;
        ::close(fd);
        return systemFailure(code, "Cannot read " + shown.string());
    }
    // A level owned by another user is refused rather than written into, even when its mode would
    // allow it.
    if (info.st_uid != ::geteuid()) {
        ::close(fd);
        return failure(EPERM, shown.string() + " belongs to another user");
    }
    // Only group and other bits are tested: mode 0755 has 055 set and is reduced to 0700, while
    // 0700 or 0500 skip fchmod.
    if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        int code = errno;
        ::close(fd);
        return systemFailure(code, "Cannot make " + shown.string() + " private");
    }
    // The caller owns the returned descriptor and must close it.
    return fd;
}

// Shared by temporaryName and isTemporaryName, so the sweep only recognises names that write
// makes.
constexpr std::string_view kTemporaryPrefix = ".velmora-";
constexpr std::string_view kTemporarySuffix = ".part";

std::string temporaryName() {
    // One generator per thread, seeded once, so concurrent writes on different threads never share
    // generator state.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string name(kTemporaryPrefix);
    // 16 characters from a 36-character alphabet; with the 9-character prefix and 5-character
    // suffix each name is 30 characters long.
    for (int i = 0; i < 16; ++i) name += digits[random() % 36];
    return name + std::string(kTemporarySuffix);
}

bool isTemporaryName(std::string_view name) {
    // The name must be strictly longer than prefix plus suffix (14), so ".velmora-.part" itself is
    // not taken for a temporary file.
    return name.size() > kTemporaryPrefix.size() + kTemporarySuffix.size() && name.starts_with(kTemporaryPrefix) &&
           name.ends_with(kTemporarySuffix);
}

// Whether `name` in the folder is still the file open as `fd` (a sweep may have taken it).
bool stillNamed(int directoryFd, const std::string& name, int fd) {
    struct stat named {
    }, open{};
    // Device and inode must match. The name is examined without following a link, so a link put in
    // its place never counts as the same file.
    return ::fstatat(directoryFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool writeAll(int fd, const unsigned char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, bytes + done, size - done);
        // A signal interrupted the call before anything was written; the same range is tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin without making progress.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// In two halves, with the stop point of a half-written archive between them.
bool writeAll(int fd, const platform::Data& bytes) {
    // For 5 bytes the halves are 2 and 3. For 0 bytes both halves are empty, and the stop point is
    // still reached.
    const std::size_t half = bytes.size() / 2;
    if (!writeAll(fd, bytes.data(), half)) return false;
    platform::stopPoint("archive-write");
    return writeAll(fd, bytes.data() + half, bytes.size() - half);
}

}  // namespace

// "a/b/c.zip" gives "c.zip" and "dir/" gives "dir". "a/.." gives ".." and "/" or "//" stay "/";
// all three are refused below.
std::optional<std::string> DownloadedArchiveFile::safeFileName(std::string_view file) {
    std::string_view name = file;
    while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
    // A one-character name is never cut, so a lone "/" reaches the checks below whole.
    if (name.size() > 1) {
        if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    }
    // The NUL check matters because a string_view may hold one, and the later C-string calls would
    // stop there.
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos ||
        name.find('/') != std::string_view::npos)
        return std::nullopt;
    return std::string(name);
}

// Checked in order: the runtime folder first, then the cache folder, then ~/.cache.
fs::path DownloadedArchiveFile::defaultBase() {
    if (const char* runtime = absoluteEnv("XDG_RUNTIME_DIR")) return runtime;
    if (const char* cache = absoluteEnv("XDG_CACHE_HOME")) return cache;
    const char* home = absoluteEnv("HOME");
    // Without a home there is no folder of the user's own; a relative one stays in the working folder.
    return home ? fs::path(home) / ".cache" : fs::path(".cache");
}

fs::path DownloadedArchiveFile::directoryIn(const fs::path& base) { return base / "velmora" / "archives"; }

std::variant<fs::path, platform::Error> DownloadedArchiveFile::write(std::string_view file, const platform::Data& bytes,
                                                                     const fs::path& base) {
    // Done before any folder is touched, so a refused name creates nothing on disk.
    auto name = safeFileName(file);
    if (!name) return failure(EINVAL, "The archive name \"" + std::string(file) + "\" cannot be used as a file name");

    std::error_code ec;
    // Only a missing base is made, and only then is it set to 0700; an existing base keeps its
    // mode.
    if (!fs::exists(base, ec)) {
        fs::create_directories(base, ec);
        if (ec) return systemFailure(ec.value(), "Cannot make " + base.string());
        ::chmod(base.c_str(), 0700);
    }
    // The levels below are opened relative to this descriptor, so their paths are not looked up
    // again from the root.
    FileDescriptor baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (baseFd.get() < 0) return systemFailure(errno, "Cannot open " + base.string());

    auto app = openPrivateLevel(baseFd.get(), "velmora", base / "velmora");
    if (auto* error = std::get_if<platform::Error>(&app)) return *error;
    FileDescriptor appFd(std::get<int>(app));
    const fs::path directory = directoryIn(base);
    auto archives = openPrivateLevel(appFd.get(), "archives", directory);
    if (auto* error = std::get_if<platform::Error>(&archives)) return *error;
    FileDescriptor directoryFd(std::get<int>(archives));

    std::string temporary;
    int created = -1;
    int code = 0;
    // At most 8 names are tried. EEXIST means a name collision and a new name is drawn; any other
    // open error ends the loop at once.
    for (int attempt = 0; attempt < 8 && created < 0; ++attempt) {
        temporary = temporaryName();
        created =
            ::openat(directoryFd.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (created < 0) {
            code = errno;
            if (code != EEXIST) break;
            continue;
        }
        // Locked until renamed; a sweep that took the new file before the lock means a new name.
        if (::flock(created, LOCK_EX) != 0 || !stillNamed(directoryFd.get(), temporary, created)) {
            // EAGAIN is used when errno is zero, so the final error always carries a nonzero code.
            code = errno ? errno : EAGAIN;
            ::close(created);
            created = -1;
        }
    }
    // code holds the last errno seen; after 8 collisions in a row it is EEXIST.
    if (created < 0) return systemFailure(code, "Cannot create a file in " + directory.string());
    FileDescriptor out(created);

    // Used only in messages and as the return value; the file itself is reached through
    // directoryFd.
    const fs::path target = directory / *name;
    // errno is cleared first, so a failure that sets none (such as a zero-byte write) is reported
    // as EIO below.
    errno = 0;
    const bool written = writeAll(out.get(), bytes) && ::fsync(out.get()) == 0;
    code = errno;
    if (!written) {
        ::unlinkat(directoryFd.get(), temporary.c_str(), 0);
        return systemFailure(code ? code : EIO, "Cannot write " + target.string());
    }
    // Renamed while the file is still open, and so still locked.
    if (::renameat(directoryFd.get(), temporary.c_str(), directoryFd.get(), name->c_str()) != 0) {
        code = errno;
        ::unlinkat(directoryFd.get(), temporary.c_str(), 0);
        // The rename replaces any existing file of the final name in one step; when it fails, the
        // temporary file is removed instead.
        return systemFailure(code, "Cannot save " + target.string());
    }
    // Closing can report a delayed write error. The renamed file is then removed, so no file of
    // uncertain content stays under the item's name.
    if (!out.close()) {
        code = errno;
        ::unlinkat(directoryFd.get(), name->c_str(), 0);
        return systemFailure(code ? code : EIO, "Cannot write " + target.string());
    }
    return target;
}

// The folder is opened without following a link and must belong to the effective user; any failure
// returns 0 and creates nothing.
int DownloadedArchiveFile::sweepLeftTemporaries(const fs::path& base) {
    const fs::path directory = directoryIn(base);
    FileDescriptor directoryFd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (directoryFd.get() < 0 || ::fstat(directoryFd.get(), &info) != 0 || info.st_uid != ::geteuid()) return 0;
    // Names are collected first and removed afterwards, so deleting entries does not disturb the
    // directory iteration. An iteration error leaves the list empty.
    std::vector<std::string> candidates;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(directory, ec)) {
        std::string name = entry.path().filename().string();
        if (isTemporaryName(name)) candidates.push_back(std::move(name));
    }
    int removed = 0;
    for (const std::string& name : candidates) {
        // O_NONBLOCK keeps the open from waiting on a FIFO of that name; anything that is not a
        // regular file is then skipped.
        FileDescriptor file(::openat(directoryFd.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat fileInfo {};
        if (file.get() < 0 || ::fstat(file.get(), &fileInfo) != 0 || !S_ISREG(fileInfo.st_mode)) continue;
        // A write under way holds the lock; the lock of one that ended went with its process.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // The name is checked again after locking. A writer that finished renamed its file before
        // releasing the lock, so only a name still bound to the locked file is unlinked.
        if (stillNamed(directoryFd.get(), name, file.get()) && ::unlinkat(directoryFd.get(), name.c_str(), 0) == 0)
            ++removed;
    }
    // Counts only successful unlinks; skipped and vanished files are not counted.
    return removed;
}

}  // namespace velmora
