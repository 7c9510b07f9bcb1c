/*
 * Resolves the program's data, resource, temporary and settings locations from environment
 * variables, falling back to fixed defaults, and writes files atomically by writing a temporary
 * file and renaming it. Each function reads the environment again on every call. The only
 * exception is resourceDirectory's lookup beside the program, which is computed once.
 */
#include "platform/foundation/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace fs = std::filesystem;

namespace {
// Treats an empty variable the same as an unset one.
const char* env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}
}  // namespace

fs::path userDataDirectory() {
    fs::path dir;
    if (const char* o = env("VELMORA_DATA_DIR")) {
        dir = o;
    } else if (const char* x = env("XDG_DATA_HOME"); x && fs::path(x).is_absolute()) {
        dir = fs::path(x) / "velmora";
    } else {
        const char* home = env("HOME");
        dir = fs::path(home ? home : "/tmp") / ".local" / "share" / "velmora";
    }
    std::error_code ec;
    // Errors are ignored, and the path is returned whether or not it could be created. chmod
    // applies only to a directory made here; an existing one keeps its mode.
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        ::chmod(dir.c_str(), 0700);
    }
    return dir;
}

fs::path temporaryDirectory() {
    const char* t = env("TMPDIR");
    return fs::path(t ? t : "/tmp");
}

fs::path resourceDirectory() {
    if (const char* r = env("VELMORA_RESOURCES")) return r;
    // An installed program keeps its resources beside itself, in its bundle.
    static const fs::path besideProgram = [] {
        std::error_code ec;
        // /proc/self/exe links to the running binary. Any error, or a missing folder, gives an
        // empty path, which falls through to the built-in directory or the current one.
        const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path() / "resources";
        return !ec && fs::is_directory(folder, ec) ? folder : fs::path();
    }();
    if (!besideProgram.empty()) return besideProgram;
#ifdef VELMORA_RESOURCE_DIR
    return VELMORA_RESOURCE_DIR;
#else
    return fs::current_path() / "resources";
#endif
}

fs::path userSettingsFile() {
    if (const char* explicitFile = env("VELMORA_SETTINGS")) return explicitFile;
    if (const char* config = env("XDG_CONFIG_HOME"); config && fs::path(config).is_absolute())
        return fs::path(config) / "velmora" / "settings.json";
    const char* home = env("HOME");
    return fs::path(home ? home : "/tmp") / ".config" / "velmora" / "settings.json";
}

fs::path demoSettingsFile() { return resourceDirectory() / "demo" / "app-settings.json"; }

fs::path appSettingsFile() {
    std::error_code ec;
    // An explicit VELMORA_SETTINGS is used even when that file does not exist yet.
    if (env("VELMORA_SETTINGS") || fs::exists(userSettingsFile(), ec)) return userSettingsFile();
    return demoSettingsFile();
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode) {
    // The temporary file sits in the same directory, so the rename stays on one filesystem.
    // mkstemp replaces the XXXXXX, turning settings.json into something like
    // .settings.json.k3Zq9a.
    std::string tmpl = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    size_t done = 0;
    // Loops because write may store fewer bytes than asked.
    while (ok && done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is never leaked.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tmpl.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the target is left untouched.
    if (!ok) ::unlink(tmpl.c_str());
    return ok;
}

}  // namespace platform
