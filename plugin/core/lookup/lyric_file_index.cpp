#include "plugin/core/lookup/lyric_file_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "plugin/core/lookup/file_name_case.h"

namespace zelvaro {
namespace {

// A folder's entries sort by their folded name, then byte by byte.
using EntryKey = std::pair<std::string, std::string>;

EntryKey KeyOf(const std::string& name) {
    return {FoldFileNameCase(name), name};
}

struct Folder {
    std::string name;  // in its parent; empty for the top folder
    Folder* parent = nullptr;
    int watch = -1;
    bool readable = false;
    // Folded name -> the names that fold to it, in enumeration order.
    std::unordered_map<std::string, std::vector<std::string>> files;
    std::map<EntryKey, std::unique_ptr<Folder>> subfolders;
};

enum class EntryKind { Folder, File, Other };

EntryKind KindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    // Symbolic links count as files whatever they point to, and are never followed, so
    // a link cannot make the walk loop and a change behind a link changes nothing here.
    if (S_ISREG(mode) || S_ISLNK(mode)) {
        return EntryKind::File;
    }
    return EntryKind::Other;
}

void AddFile(Folder& folder, const std::string& name) {
    std::vector<std::string>& names = folder.files[FoldFileNameCase(name)];
    const auto at = std::lower_bound(names.begin(), names.end(), name);
    if (at == names.end() || *at != name) {
        names.insert(at, name);
    }
}

void RemoveFile(Folder& folder, const std::string& name) {
    const auto it = folder.files.find(FoldFileNameCase(name));
    if (it == folder.files.end()) {
        return;
    }
    std::erase(it->second, name);
    if (it->second.empty()) {
        folder.files.erase(it);
    }
}

std::filesystem::path PathOf(const Folder& folder, const std::filesystem::path& top) {
    std::vector<const std::string*> names;
    for (const Folder* f = &folder; f->parent != nullptr; f = f->parent) {
        names.push_back(&f->name);
    }
    std::filesystem::path path = top;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path /= **it;
    }
    return path;
}

void Collect(const Folder& folder, const std::string& folded, bool includeSubfolders,
             const std::filesystem::path& top, std::vector<std::filesystem::path>& out) {
    if (const auto it = folder.files.find(folded); it != folder.files.end()) {
        const std::filesystem::path base = PathOf(folder, top);
        for (const std::string& name : it->second) {
            out.push_back(base / name);
        }
    }
    if (includeSubfolders) {
        for (const auto& [key, sub] : folder.subfolders) {
            Collect(*sub, folded, true, top, out);
        }
    }
}

// Where a scan registers the folders it reads; false stops the scan (the watch limit
// is reached: the tree can no longer be followed).
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;
    virtual bool Watch(Folder& folder, const std::string& path) = 0;
};

// Reads a folder's entries (and, with includeSubfolders, its whole subtree). The watch
// goes on before the folder is read, so no change can fall between the two.
bool ScanInto(Folder& folder, const std::string& path, bool includeSubfolders,
              FolderWatcher* watcher) {
    if (watcher != nullptr && !watcher->Watch(folder, path)) {
        return false;
    }
    DIR* dir = ::opendir(path.c_str());
    folder.readable = dir != nullptr;
    if (dir == nullptr) {
        return true;
    }
    std::vector<Folder*> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        EntryKind kind = EntryKind::Other;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;  // gone meanwhile
            }
            kind = KindOfMode(st.st_mode);
        } else if (entry->d_type == DT_DIR) {
            kind = EntryKind::Folder;
        } else if (entry->d_type == DT_REG || entry->d_type == DT_LNK) {
            kind = EntryKind::File;
        }
        if (kind == EntryKind::File) {
            AddFile(folder, name);
        } else if (kind == EntryKind::Folder && includeSubfolders) {
            auto sub = std::make_unique<Folder>();
            sub->name = name;
            sub->parent = &folder;
            subfolders.push_back(sub.get());
            folder.subfolders.emplace(KeyOf(name), std::move(sub));
        }
    }
    ::closedir(dir);  // before descending: one open folder at a time
    for (Folder* sub : subfolders) {
        if (!ScanInto(*sub, path + "/" + sub->name, true, watcher)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::filesystem::path> ScanForFiles(const std::filesystem::path& folder,
                                                std::string_view fileName, bool includeSubfolders) {
    Folder top;
    ScanInto(top, folder.string(), includeSubfolders, nullptr);
    std::vector<std::filesystem::path> found;
    Collect(top, FoldFileNameCase(fileName), includeSubfolders, folder, found);
    return found;
}

struct TLyricFileIndex::Impl final : FolderWatcher {
    std::filesystem::path top;
    dev_t topDevice = 0;
    ino_t topInode = 0;
    std::unique_ptr<Folder> tree;  // null while nothing is indexed
    int fd = -1;
    std::unordered_map<int, Folder*> byWatch;
    bool watchFailed = false;
    // Changes to this folder cannot be followed (no inotify, watch limit reached):
    // every lookup scans afresh until the folder changes.
    bool unavailable = false;

    ~Impl() override { Drop(); }

    void Drop() {
        if (fd >= 0) {
            ::close(fd);  // removes every watch with it
        }
        fd = -1;
        tree.reset();
        byWatch.clear();
    }

    bool Watch(Folder& folder, const std::string& path) override {
        const int wd = ::inotify_add_watch(fd, path.c_str(),
                                           IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                               IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK);
        if (wd < 0) {
            // A folder we may not read is passed over by every scan, watched or not; its
            // parent reports when its permissions change.
            if (errno == EACCES || errno == ENOENT || errno == ENOTDIR) {
                return true;
            }
            watchFailed = true;
            return false;
        }
        if (const auto it = byWatch.find(wd); it != byWatch.end() && it->second != &folder) {
            it->second->watch = -1;  // the same folder reached twice: the newer node wins
        }
        folder.watch = wd;
        byWatch[wd] = &folder;
        return true;
    }

    void Build(const std::filesystem::path& folder) {
        Drop();
        top = folder;
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            return;
        }
        topDevice = st.st_dev;
        topInode = st.st_ino;
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) {
            unavailable = true;
            return;
        }
        tree = std::make_unique<Folder>();
        watchFailed = false;
        if (!ScanInto(*tree, top.string(), true, this)) {
            Drop();
            unavailable = true;
            return;
        }
        if (!tree->readable || tree->watch < 0) {
            Drop();  // try again at the next lookup
        }
    }

    std::string PathString(const Folder& folder) const { return PathOf(folder, top).string(); }

    void RemoveWatches(Folder& folder) {
        if (folder.watch >= 0) {
            ::inotify_rm_watch(fd, folder.watch);
            byWatch.erase(folder.watch);
            folder.watch = -1;
        }
        for (auto& [key, sub] : folder.subfolders) {
            RemoveWatches(*sub);
        }
    }

    void RemoveEntry(Folder& folder, const std::string& name) {
        RemoveFile(folder, name);
        const auto it = folder.subfolders.find(KeyOf(name));
        if (it != folder.subfolders.end()) {
            RemoveWatches(*it->second);
            folder.subfolders.erase(it);
        }
    }

    // Brings one entry in line with what the disk holds now.
    void UpdateEntry(Folder& folder, const std::string& name) {
        const std::string path = PathString(folder) + "/" + name;
        struct stat st {};
        RemoveEntry(folder, name);
        if (::lstat(path.c_str(), &st) != 0) {
            return;
        }
        const EntryKind kind = KindOfMode(st.st_mode);
        if (kind == EntryKind::File) {
            AddFile(folder, name);
        } else if (kind == EntryKind::Folder) {
            auto sub = std::make_unique<Folder>();
            sub->name = name;
            sub->parent = &folder;
            Folder& added = *sub;
            folder.subfolders.emplace(KeyOf(name), std::move(sub));
            if (!ScanInto(added, path, true, this)) {
                watchFailed = true;
            }
        }
    }

    // A subfolder's permissions changed: read it again if it turned readable or not.
    void RecheckFolder(Folder& folder, const std::string& name) {
        const auto it = folder.subfolders.find(KeyOf(name));
        if (it == folder.subfolders.end()) {
            UpdateEntry(folder, name);
            return;
        }
        const std::string path = PathString(folder) + "/" + name;
        const bool readable = ::access(path.c_str(), R_OK | X_OK) == 0;
        if (readable != it->second->readable || it->second->watch < 0) {
            UpdateEntry(folder, name);
        }
    }

    std::vector<std::string> NamesFromTop(const Folder& folder) const {
        std::vector<std::string> names;
        for (const Folder* f = &folder; f->parent != nullptr; f = f->parent) {
            names.push_back(f->name);
        }
        std::reverse(names.begin(), names.end());
        return names;
    }

    Folder* Resolve(const std::vector<std::string>& names) const {
        Folder* folder = tree.get();
        for (const std::string& name : names) {
            if (folder == nullptr) {
                return nullptr;
            }
            const auto it = folder->subfolders.find(KeyOf(name));
            folder = it == folder->subfolders.end() ? nullptr : it->second.get();
        }
        return folder;
    }

    void Refresh() {
        if (fd < 0 || tree == nullptr) {
            return;
        }
        bool rebuild = false;
        std::vector<std::vector<std::string>> lostWatches;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                rebuild = rebuild || (n < 0 && errno != EAGAIN);
                break;
            }
            for (const char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    rebuild = true;
                }
                if (rebuild) {
                    continue;  // everything is read again anyway
                }
                const auto it = byWatch.find(event->wd);
                if (it == byWatch.end()) {
                    continue;  // a folder that has left the tree
                }
                Folder& folder = *it->second;
                const bool isTop = &folder == tree.get();
                if (event->mask & IN_IGNORED) {
                    // The kernel dropped the watch (folder deleted, file system
                    // unmounted). A deleted folder leaves through its parent's event;
                    // one that is still there must be read and watched again.
                    byWatch.erase(it);
                    folder.watch = -1;
                    if (isTop) {
                        rebuild = true;
                    } else {
                        lostWatches.push_back(NamesFromTop(folder));
                    }
                    continue;
                }
                if (event->len == 0) {
                    // The folder itself: only the top one matters here, as its parent
                    // is not watched.
                    if (isTop && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB))) {
                        rebuild = true;
                    }
                    continue;
                }
                const std::string name = event->name;
                if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
                    RemoveEntry(folder, name);
                } else if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
                    UpdateEntry(folder, name);
                } else if ((event->mask & IN_ATTRIB) && (event->mask & IN_ISDIR)) {
                    RecheckFolder(folder, name);
                }
            }
        }
        if (!rebuild) {
            for (const auto& names : lostWatches) {
                if (Folder* folder = Resolve(names); folder != nullptr && folder->watch < 0) {
                    const std::string name = folder->name;
                    UpdateEntry(*folder->parent, name);
                }
            }
        }
        if (watchFailed) {
            Drop();
            unavailable = true;
        } else if (rebuild) {
            Build(top);
        }
    }
};

TLyricFileIndex::TLyricFileIndex() : impl_(std::make_unique<Impl>()) {}
TLyricFileIndex::~TLyricFileIndex() = default;

std::vector<std::filesystem::path> TLyricFileIndex::Find(const std::filesystem::path& folder,
                                                         std::string_view fileName,
                                                         bool includeSubfolders) {
    Impl& d = *impl_;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        d.Drop();
        d.unavailable = false;
        return {};
    }
    const bool sameFolder = d.top == folder && d.topDevice == st.st_dev && d.topInode == st.st_ino;
    if (!sameFolder) {
        d.unavailable = false;
        d.Build(folder);
    } else if (d.tree != nullptr) {
        d.Refresh();
    } else if (!d.unavailable) {
        d.Build(folder);
    }
    if (d.unavailable) {
        return ScanForFiles(folder, fileName, includeSubfolders);
    }
    std::vector<std::filesystem::path> found;
    if (d.tree != nullptr) {
        Collect(*d.tree, FoldFileNameCase(fileName), includeSubfolders, folder, found);
    }
    return found;
}

void TLyricFileIndex::Refresh() {
    impl_->Refresh();
}

int TLyricFileIndex::NotifyFd() const {
    return impl_->fd;
}

}  // namespace zelvaro
