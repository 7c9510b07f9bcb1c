/*
 * Builds a ZIP archive in memory with libarchive. Each entry becomes a deflated regular file with
 * fixed permissions, owner and modification time. The writer hands its output to appendToString,
 * which appends it to a std::string. Any failing libarchive call makes makeZip return an empty
 * string, and the unique_ptr frees the writer on every return.
 */
#include "tools/demo-catalog/ArchiveWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace democatalog {

namespace {

constexpr time_t fixedTime = 1704067200;  // 2024-01-01T00:00:00Z

// The write callback claims every byte it is given.
la_ssize_t appendToString(struct archive*, void* closure, const void* data, size_t length) {
    static_cast<std::string*>(closure)->append(static_cast<const char*>(data), length);
    return static_cast<la_ssize_t>(length);
}

}  // namespace

std::string makeZip(const std::vector<ArchiveEntry>& entries) {
    std::unique_ptr<struct archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    std::string out;
    // One byte per last block turns off block padding, so the output ends where the archive ends.
    if (archive_write_set_format_zip(writer.get()) != ARCHIVE_OK ||
        archive_write_set_options(writer.get(), "zip:compression=deflate") != ARCHIVE_OK ||
        archive_write_set_bytes_in_last_block(writer.get(), 1) != ARCHIVE_OK ||
        archive_write_open(writer.get(), &out, nullptr, appendToString, nullptr) != ARCHIVE_OK)
        return {};
    for (const auto& item : entries) {
        std::unique_ptr<struct archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                                   archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), item.name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.bytes.size()));
        // With time, owner and group fixed, the same entries always give the same archive bytes.
        archive_entry_set_mtime(entry.get(), fixedTime, 0);
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        // A short data write counts as failure, like a failed header.
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK ||
            archive_write_data(writer.get(), item.bytes.data(), item.bytes.size()) !=
                static_cast<la_ssize_t>(item.bytes.size()))
            return {};
    }
    // Closing writes the end of the archive; only after it succeeds is out complete.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) return {};
    return out;
}

}  // namespace democatalog
