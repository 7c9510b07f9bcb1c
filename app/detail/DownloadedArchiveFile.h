#pragma once
// Where a downloaded add-on archive is written before it goes to the share sheet, and how.
//
// The item's `file` value comes from the remote document, so it never chooses the place: only
// its last path component is used, and an empty name, ".", ".." or a name that still holds a
// NUL or a "/" is refused. The folder is the app's own, "velmora/archives" under a base folder:
// $XDG_RUNTIME_DIR, else the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), never the
// shared /tmp as such. Each level below the base is made with mode 0700, must belong to the
// user and is opened without following a symbolic link. The bytes go to a fresh temporary name
// in that folder (created exclusively, without following links) and are renamed over the
// item's name once complete, so a failed or interrupted write never leaves a half file under
// that name. A file of that name is replaced; nothing is removed afterwards. The write holds a
// lock on its temporary file until it is renamed, so that a temporary file nobody holds locked
// is one a process left when it ended mid-write (killed): sweepLeftTemporaries removes those.
//
// Any thread; writes of different archives may run at once.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"

namespace velmora {

class DownloadedArchiveFile {
public:
    // The last path component of `file` (a trailing "/" is ignored, as for a folder), or nothing
    // when that is empty, ".", ".." or still holds a NUL or a "/".
    static std::optional<std::string> safeFileName(std::string_view file);

    // $XDG_RUNTIME_DIR when it is an absolute path, else $XDG_CACHE_HOME when absolute, else
    // ~/.cache.
    static std::filesystem::path defaultBase();
    // base / "velmora" / "archives".
    static std::filesystem::path directoryIn(const std::filesystem::path& base);

    // Writes `bytes` as directoryIn(base) / safeFileName(file). The base is made when missing;
    // the two levels below it as the header says. The written file's path, or an error whose
    // description says why (a refused name, a folder that is not the user's own or is a link,
    // a failed write).
    static std::variant<std::filesystem::path, platform::Error> write(
        std::string_view file, const platform::Data& bytes, const std::filesystem::path& base = defaultBase());

    // Removes from directoryIn(base) the temporary files (".velmora-*.part") of writes that no
    // process is doing any more; a write under way in another process is left alone. Nothing
    // is made when the folder is missing, nor touched when it is a link or another user's.
    // The number of files removed.
    static int sweepLeftTemporaries(const std::filesystem::path& base = defaultBase());
};

}  // namespace velmora
