#pragma once
// Whole-file reads and crash-safe whole-file writes. A write goes to a temporary file
// in the same folder which then replaces the target in one rename, so a crash or a
// full disk leaves either the old file or the new one, never half of either.

#include <filesystem>
#include <string>
#include <string_view>

namespace zelvaro {

enum class FileReadStatus {
    Ok,
    Missing,  // no such file (or a folder on the way is missing)
    Failed,   // exists but cannot be read: no permission, not a regular file, I/O error
};

struct FileReadResult {
    FileReadStatus status = FileReadStatus::Missing;
    std::string bytes;
    std::string error;  // why it failed, for a message or the log

    [[nodiscard]] bool ok() const { return status == FileReadStatus::Ok; }
};

// Reads a regular file whole. Devices and pipes are refused rather than waited on.
[[nodiscard]] FileReadResult ReadFileBytes(const std::filesystem::path& file);

struct FileWriteResult {
    bool written = false;
    std::string error;  // why it failed, for a message or the log

    [[nodiscard]] bool ok() const { return written; }
};

// Replaces `file` with `bytes` atomically. An existing file keeps its permission bits;
// a new one gets 0666 less the umask. When `file` is a symbolic link, the file it
// points to is replaced (or created) and the link stays. The folder must exist. A file
// that is read-only (no write bit, or not writable for us) is refused. On failure the
// old file is untouched and no temporary file is left behind.
[[nodiscard]] FileWriteResult WriteFileAtomically(const std::filesystem::path& file,
                                                  std::string_view bytes);

}  // namespace zelvaro
