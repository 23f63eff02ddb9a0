#pragma once
// Where the message layer keeps its endpoints: $ZELVARO_RUNTIME_DIR if set and not
// empty, else $XDG_RUNTIME_DIR/zelvaro, else /tmp/zelvaro-<uid>; endpoints live in its
// windows/ folder. Both folders must belong to the user, be closed to group and others
// (mode 0700 when we create them) and be folders, not symbolic links; otherwise the
// layer refuses them, so another user can never plant or watch our endpoints.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace zelvaro::msg {

// One state of a folder's entries: which folder it is, and when its inode last changed
// (creating, removing or renaming an entry changes it; unlike the modification time,
// no program can set it back).
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t changedNs = 0;  // st_ctim, since the epoch, by the file system's clock
    std::int64_t readNs = 0;     // the coarse real-time clock just before the folder was read

    [[nodiscard]] bool SameEntriesAs(const FolderStamp& other) const {
        return device == other.device && inode == other.inode && changedNs == other.changedNs;
    }
};

struct RuntimeDirectory {
    std::string root;          // the runtime directory
    std::string windows;       // root + "/windows"
    std::string error;         // why the folders cannot be used; empty when they can
    FolderStamp windowsStamp;  // read when the folders were checked

    [[nodiscard]] bool Usable() const { return error.empty(); }
};

// The runtime directory for these environment values (null or empty means unset).
[[nodiscard]] std::string RuntimeDirectoryPath(const char* zelvaroRuntimeDir,
                                               const char* xdgRuntimeDir, uid_t uid);

// Finds the folders from the environment and checks them. With `create`, missing
// folders (parents included) are made with mode 0700; without it, missing folders
// count as unusable (there are no windows in them).
[[nodiscard]] RuntimeDirectory OpenRuntimeDirectory(bool create);

}  // namespace zelvaro::msg
