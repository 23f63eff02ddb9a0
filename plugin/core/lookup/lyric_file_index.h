#pragma once
// LyricFileIndex: the lyrics folder tree kept in memory, so that the lookup that runs
// at every song change costs a few hash probes instead of a walk over the disk. The
// index follows the folder through inotify (every subfolder watched, linked ones where
// the link leads; created, deleted and moved files and folders applied as they come;
// links looked at again before each answer; a lost event queue rebuilds it) and always
// answers exactly as a fresh scan of the folder would.
//
// Used from one thread. Pending changes are applied at the start of every Find, or by
// Refresh when the owner sees NotifyFd() become readable; nothing ever blocks.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace zelvaro {

// The search order, shared by the index and the fresh scan: within a folder, names in
// enumeration order (by their case-folded form, then byte by byte); the files of a
// folder before its subfolders; each subfolder searched completely before the next
// (depth first).
//
// Symbolic links to folders are followed (users link collections into their lyrics
// folder), except a link to the folder it lies in or to one above it, the lyrics
// folder's own parents on the disk included, which would make the walk go round for
// ever or over the whole disk: such a link is passed over. A folder reached by two ways
// is searched on both, and its files are listed under both paths. Every other link is
// listed as a file, whatever it points to, a dangling link included: it is the user's
// file, and reading it tells what became of it.

// Full paths of the files named `fileName` (compared without regard to case) in
// `folder` and, when includeSubfolders is set, in all its subfolders, in search order.
// A folder that does not exist or cannot be read gives an empty list; unreadable
// subfolders are passed over. Reads the disk now.
[[nodiscard]] std::vector<std::filesystem::path> ScanForFiles(const std::filesystem::path& folder,
                                                              std::string_view fileName,
                                                              bool includeSubfolders);

class LyricFileIndex {
public:
    LyricFileIndex();
    ~LyricFileIndex();
    LyricFileIndex(const LyricFileIndex&) = delete;
    LyricFileIndex& operator=(const LyricFileIndex&) = delete;

    // As ScanForFiles, answered from the index. The first call for a folder (or after
    // the folder was replaced) reads the whole tree; where change notification is not
    // available every call scans afresh.
    [[nodiscard]] std::vector<std::filesystem::path> Find(const std::filesystem::path& folder,
                                                          std::string_view fileName,
                                                          bool includeSubfolders);

    // Applies the changes reported so far, without blocking.
    void Refresh();

    // Readable when changes are pending; -1 while no folder is indexed.
    [[nodiscard]] int NotifyFd() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelvaro
