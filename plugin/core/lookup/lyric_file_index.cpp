#include "plugin/core/lookup/lyric_file_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "plugin/core/lookup/file_name_case.h"

namespace zelvaro {
namespace {

// A folder's entries sort by their folded name, then byte by byte.
using EntryKey = std::pair<std::string, std::string>;

EntryKey KeyOf(const std::string& name) {
    return {FoldFileNameCase(name), name};
}

// What a symbolic link in a folder stood for when it was last read: a folder (followed,
// or passed over as a loop) with its device and inode, or a file (whatever else it
// points to, nothing included).
struct LinkTarget {
    bool folder = false;
    dev_t device = 0;
    ino_t inode = 0;

    friend bool operator==(const LinkTarget&, const LinkTarget&) = default;
};

struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
};

struct Folder {
    std::string name;  // in its parent; empty for the top folder
    Folder* parent = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
    // The top folder only: the folders it lies in on the disk, up to "/".
    std::vector<FolderId> above;
    bool linked = false;  // reached through a symbolic link
    int watch = -1;
    bool readable = false;
    std::map<EntryKey, std::unique_ptr<Folder>> subfolders;
    std::map<std::string, LinkTarget> links;  // the symbolic links among its entries
};

// True when the folder, or one it lies in, is the one with this device and inode: a link
// to it would make the walk go round for ever.
bool OnChain(const Folder& folder, dev_t device, ino_t inode) {
    const Folder* f = &folder;
    for (;; f = f->parent) {
        if (f->device == device && f->inode == inode) {
            return true;
        }
        if (f->parent == nullptr) {
            break;
        }
    }
    // Above the lyrics folder too: a link to the home folder or to "/" would otherwise
    // walk the whole disk.
    return std::any_of(f->above.begin(), f->above.end(), [&](const FolderId& id) {
        return id.device == device && id.inode == inode;
    });
}

// The folders `folder` lies in, up to "/", both along the path as given and along the
// path with its links resolved.
std::vector<FolderId> FoldersAbove(const std::filesystem::path& folder) {
    std::vector<FolderId> above;
    const auto addParents = [&above](std::filesystem::path p) {
        while (p.has_relative_path()) {
            p = p.parent_path();
            struct stat st {};
            if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                above.push_back({st.st_dev, st.st_ino});
            }
        }
    };
    std::error_code ec;
    addParents(std::filesystem::absolute(folder, ec).lexically_normal());
    if (const auto real = std::filesystem::canonical(folder, ec); !ec) {
        addParents(real);
    }
    return above;
}

// The files of the whole tree in one open-addressing table keyed by the hash of their
// folded names: a lookup costs one probe however many folders there are, and reading a
// large tree costs one table slot per file rather than a node and a bucket.
struct FileEntry {
    const Folder* folder = nullptr;  // null: a free entry
    std::string name;
    std::uint64_t hash = 0;
};

class FileTable {
public:
    // A name that is not in the folder yet.
    void Insert(const Folder& folder, std::string name) {
        const std::uint64_t hash = FoldedNameHash(name);
        std::uint32_t index = 0;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
            entries_[index] = FileEntry{&folder, std::move(name), hash};
        } else {
            index = static_cast<std::uint32_t>(entries_.size());
            entries_.push_back(FileEntry{&folder, std::move(name), hash});
        }
        ++live_;
        if ((used_ + 1) * 2 > slots_.size()) {
            Rehash();  // places the new entry too
        } else {
            Place(index);
        }
    }

    void Add(const Folder& folder, const std::string& name) {
        if (SlotOf(folder, name) == kNone) {
            Insert(folder, name);
        }
    }

    void Remove(const Folder& folder, const std::string& name) {
        const std::size_t slot = SlotOf(folder, name);
        if (slot == kNone) {
            return;
        }
        const std::uint32_t index = slots_[slot] - 1;
        slots_[slot] = kTombstone;
        entries_[index] = FileEntry{};
        free_.push_back(index);
        --live_;
    }

    // Calls f for every entry whose folded name has this hash.
    template <class F>
    void ForEachWithHash(std::uint64_t hash, F&& f) const {
        if (slots_.empty()) {
            return;
        }
        for (std::size_t i = Start(hash);; i = (i + 1) & (slots_.size() - 1)) {
            const std::uint32_t slot = slots_[i];
            if (slot == kEmpty) {
                return;
            }
            if (slot != kTombstone && entries_[slot - 1].hash == hash) {
                f(entries_[slot - 1]);
            }
        }
    }

    template <class Pred>
    void RemoveIf(Pred&& pred) {
        for (std::uint32_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].folder != nullptr && pred(entries_[i])) {
                entries_[i] = FileEntry{};
                free_.push_back(i);
                --live_;
            }
        }
        Rehash();
    }

    void Clear() {
        entries_.clear();
        free_.clear();
        slots_.clear();
        used_ = live_ = 0;
    }

private:
    static constexpr std::uint32_t kEmpty = 0;  // slots hold entry index + 1
    static constexpr std::uint32_t kTombstone = 0xFFFFFFFF;
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::size_t Start(std::uint64_t hash) const {
        hash ^= hash >> 33;  // spread the high bits into the ones the mask keeps
        hash *= 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 33;
        return static_cast<std::size_t>(hash) & (slots_.size() - 1);
    }

    void Place(std::uint32_t index) {
        std::size_t i = Start(entries_[index].hash);
        while (slots_[i] != kEmpty && slots_[i] != kTombstone) {
            i = (i + 1) & (slots_.size() - 1);
        }
        used_ += slots_[i] == kEmpty ? 1 : 0;
        slots_[i] = index + 1;
    }

    // New slots for the live entries, at most a quarter full.
    void Rehash() {
        std::size_t size = 16;
        while (size < live_ * 4) {
            size *= 2;
        }
        slots_.assign(size, kEmpty);
        used_ = 0;
        for (std::uint32_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].folder != nullptr) {
                Place(i);
            }
        }
    }

    std::size_t SlotOf(const Folder& folder, const std::string& name) const {
        if (slots_.empty()) {
            return kNone;
        }
        const std::uint64_t hash = FoldedNameHash(name);
        for (std::size_t i = Start(hash);; i = (i + 1) & (slots_.size() - 1)) {
            const std::uint32_t slot = slots_[i];
            if (slot == kEmpty) {
                return kNone;
            }
            if (slot != kTombstone) {
                const FileEntry& e = entries_[slot - 1];
                if (e.hash == hash && e.folder == &folder && e.name == name) {
                    return i;
                }
            }
        }
    }

    std::vector<FileEntry> entries_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> slots_;
    std::size_t used_ = 0;  // slots not empty: entries and tombstones
    std::size_t live_ = 0;
};

enum class EntryKind { Folder, LinkedFolder, Loop, File, Other };

struct EntryInfo {
    EntryKind kind = EntryKind::Other;
    LinkTarget link;  // for symbolic links
    bool isLink = false;
};

// What an entry of `folder` is. Symbolic links to folders are followed, unless the folder
// they reach is `folder` itself or one it lies in; every other link counts as a file,
// whatever it points to (a dangling one included). `lst` is the entry's own status.
EntryInfo Classify(const Folder& folder, int dirFd, const char* name, const struct stat& lst) {
    EntryInfo info;
    if (S_ISDIR(lst.st_mode)) {
        info.kind = EntryKind::Folder;
        info.link = {true, lst.st_dev, lst.st_ino};
        if (OnChain(folder, lst.st_dev, lst.st_ino)) {
            info.kind = EntryKind::Loop;  // a bind mount of a folder into itself
        }
    } else if (S_ISREG(lst.st_mode)) {
        info.kind = EntryKind::File;
    } else if (S_ISLNK(lst.st_mode)) {
        info.isLink = true;
        info.kind = EntryKind::File;
        struct stat st {};
        if (::fstatat(dirFd, name, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
            info.link = {true, st.st_dev, st.st_ino};
            info.kind =
                OnChain(folder, st.st_dev, st.st_ino) ? EntryKind::Loop : EntryKind::LinkedFolder;
        }
    }
    return info;
}

std::vector<const Folder*> ChainFromTop(const Folder* folder) {
    std::vector<const Folder*> chain;
    for (; folder->parent != nullptr; folder = folder->parent) {
        chain.push_back(folder);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Search order of two files: by their folders' places in the depth-first walk (a
// folder's own files before those of its subfolders), then by name.
bool ComesBefore(const FileEntry& a, const FileEntry& b) {
    if (a.folder != b.folder) {
        const auto chainA = ChainFromTop(a.folder);
        const auto chainB = ChainFromTop(b.folder);
        for (std::size_t i = 0; i < chainA.size() && i < chainB.size(); ++i) {
            if (chainA[i] != chainB[i]) {
                return KeyOf(chainA[i]->name) < KeyOf(chainB[i]->name);
            }
        }
        return chainA.size() < chainB.size();
    }
    return KeyOf(a.name) < KeyOf(b.name);
}

std::filesystem::path PathOf(const Folder& folder, const std::filesystem::path& top) {
    std::filesystem::path path = top;
    for (const Folder* f : ChainFromTop(&folder)) {
        path /= f->name;
    }
    return path;
}

std::vector<std::filesystem::path> Collect(const FileTable& files, const Folder& top,
                                           std::string_view fileName, bool includeSubfolders,
                                           const std::filesystem::path& topPath) {
    std::vector<FileEntry> matches;
    files.ForEachWithHash(FoldedNameHash(fileName), [&](const FileEntry& file) {
        if ((includeSubfolders || file.folder == &top) && FoldedNamesEqual(file.name, fileName)) {
            matches.push_back(file);
        }
    });
    std::sort(matches.begin(), matches.end(), ComesBefore);
    std::vector<std::filesystem::path> paths;
    for (const FileEntry& match : matches) {
        paths.push_back(PathOf(*match.folder, topPath) / match.name);
    }
    return paths;
}

// Where a scan registers the folders it reads; false stops the scan (the watch limit
// is reached: the tree can no longer be followed).
class FolderWatcher {
public:
    virtual ~FolderWatcher() = default;
    virtual bool Watch(Folder& folder, const std::string& path) = 0;
};

// Adds one entry read from the disk to `folder`: a file to the table, a folder as a new
// node (returned, to be read by the caller), a link's target to the folder's links.
Folder* AddEntry(Folder& folder, std::string name, const EntryInfo& info, bool includeSubfolders,
                 FileTable& files) {
    if (info.isLink) {
        folder.links[name] = info.link;
    }
    if (info.kind == EntryKind::File) {
        files.Insert(folder, std::move(name));  // a new folder: no duplicates
        return nullptr;
    }
    if ((info.kind != EntryKind::Folder && info.kind != EntryKind::LinkedFolder) ||
        !includeSubfolders) {
        return nullptr;
    }
    auto sub = std::make_unique<Folder>();
    sub->name = name;
    sub->parent = &folder;
    sub->device = info.link.device;
    sub->inode = info.link.inode;
    sub->linked = info.kind == EntryKind::LinkedFolder;
    Folder* added = sub.get();
    folder.subfolders.emplace(KeyOf(name), std::move(sub));
    return added;
}

// Reads a new folder's entries (and, with includeSubfolders, its whole subtree) into
// `files`. The watch goes on before the folder is read, so no change can fall between.
bool ScanInto(Folder& folder, const std::string& path, bool includeSubfolders, FileTable& files,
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
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Regular files, the bulk of a lyrics folder, need no status call.
        if (entry->d_type == DT_REG) {
            files.Insert(folder, std::move(name));
            continue;
        }
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
            continue;
        }
        struct stat lst {};
        if (::fstatat(::dirfd(dir), entry->d_name, &lst, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone meanwhile
        }
        const EntryInfo info = Classify(folder, ::dirfd(dir), entry->d_name, lst);
        if (Folder* sub = AddEntry(folder, std::move(name), info, includeSubfolders, files)) {
            subfolders.push_back(sub);
        }
    }
    ::closedir(dir);  // before descending: one open folder at a time
    for (Folder* sub : subfolders) {
        if (!ScanInto(*sub, path + "/" + sub->name, true, files, watcher)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<std::filesystem::path> ScanForFiles(const std::filesystem::path& folder,
                                                std::string_view fileName, bool includeSubfolders) {
    Folder top;
    FileTable files;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        top.device = st.st_dev;
        top.inode = st.st_ino;
    }
    top.above = FoldersAbove(folder);
    ScanInto(top, folder.string(), includeSubfolders, files, nullptr);
    return Collect(files, top, fileName, includeSubfolders, folder);
}

struct LyricFileIndex::Impl final : FolderWatcher {
    std::filesystem::path top;
    dev_t topDevice = 0;
    ino_t topInode = 0;
    std::unique_ptr<Folder> tree;  // null while nothing is indexed
    FileTable files;
    int fd = -1;
    // One watch per folder on disk; a folder reached through links more than once has
    // a node for every way to it, all under the same watch.
    std::unordered_map<int, std::vector<Folder*>> byWatch;
    // Folders that left the tree; kept until their files are purged from the table, so
    // that no new folder can take an address the table still names.
    std::vector<std::unique_ptr<Folder>> removed;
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
        files.Clear();
        removed.clear();
        tree.reset();
        byWatch.clear();
    }

    bool Watch(Folder& folder, const std::string& path) override {
        // The lyrics folder itself and folders reached through links are watched where
        // the link leads; any other folder that turned into a link meanwhile is not.
        const std::uint32_t follow = folder.parent == nullptr || folder.linked ? 0 : IN_DONT_FOLLOW;
        const int wd = ::inotify_add_watch(fd, path.c_str(),
                                           IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                               IN_ONLYDIR | IN_EXCL_UNLINK | follow);
        if (wd < 0) {
            // A folder we may not read is passed over by every scan, watched or not; its
            // parent reports when its permissions change.
            if (errno == EACCES || errno == ENOENT || errno == ENOTDIR) {
                return true;
            }
            watchFailed = true;
            return false;
        }
        folder.watch = wd;
        byWatch[wd].push_back(&folder);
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
        tree->device = st.st_dev;
        tree->inode = st.st_ino;
        tree->above = FoldersAbove(folder);
        watchFailed = false;
        if (!ScanInto(*tree, top.string(), true, files, this)) {
            Drop();
            unavailable = true;
            return;
        }
        if (!tree->readable || tree->watch < 0) {
            Drop();  // try again at the next lookup
        }
    }

    std::string PathString(const Folder& folder) const { return PathOf(folder, top).string(); }

    void Unwatch(Folder& folder) {
        if (folder.watch < 0) {
            return;
        }
        const auto it = byWatch.find(folder.watch);
        if (it != byWatch.end()) {
            std::erase(it->second, &folder);
            if (it->second.empty()) {
                ::inotify_rm_watch(fd, folder.watch);
                byWatch.erase(it);
            }
        }
        folder.watch = -1;
    }

    void RemoveWatches(Folder& folder) {
        Unwatch(folder);
        for (auto& [key, sub] : folder.subfolders) {
            RemoveWatches(*sub);
        }
    }

    void RemoveEntry(Folder& folder, const std::string& name) {
        files.Remove(folder, name);
        folder.links.erase(name);
        const auto it = folder.subfolders.find(KeyOf(name));
        if (it != folder.subfolders.end()) {
            RemoveWatches(*it->second);
            removed.push_back(std::move(it->second));
            folder.subfolders.erase(it);
        }
    }

    // Drops the files of the folders that left the tree: one pass over the table, done
    // once for all the folders that a batch of changes removed.
    void PurgeRemoved() {
        if (removed.empty()) {
            return;
        }
        std::unordered_set<const Folder*> gone;
        std::vector<const Folder*> pending;
        for (const auto& folder : removed) {
            pending.push_back(folder.get());
        }
        while (!pending.empty()) {
            const Folder* folder = pending.back();
            pending.pop_back();
            gone.insert(folder);
            for (const auto& [key, sub] : folder->subfolders) {
                pending.push_back(sub.get());
            }
        }
        files.RemoveIf([&](const FileEntry& e) { return gone.contains(e.folder); });
        removed.clear();
    }

    // Brings one entry in line with what the disk holds now.
    void UpdateEntry(Folder& folder, const std::string& name) {
        const std::string folderPath = PathString(folder);
        RemoveEntry(folder, name);
        struct stat lst {};
        const std::string path = folderPath + "/" + name;
        if (::lstat(path.c_str(), &lst) != 0) {
            return;
        }
        // Names are resolved from the folder's path, as the scan resolves them from its
        // open folder.
        const EntryInfo info = Classify(folder, AT_FDCWD, path.c_str(), lst);
        if (Folder* added = AddEntry(folder, name, info, true, files)) {
            if (!ScanInto(*added, path, true, files, this)) {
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

    // Symbolic links send no events when what they point to appears, goes, moves or
    // becomes readable (a dangling link whose folder is created, a linked folder renamed
    // elsewhere): each is looked at again, one status call per link, before an answer
    // is given.
    void RecheckLinks(Folder& folder) {
        std::vector<std::string> changed;
        for (const auto& [name, was] : folder.links) {
            const std::string path = PathString(folder) + "/" + name;
            struct stat st {};
            LinkTarget now;
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                now = {true, st.st_dev, st.st_ino};
            }
            if (now != was) {
                changed.push_back(name);
                continue;
            }
            // A linked folder we could not read or watch: its own parent is elsewhere,
            // so nothing tells when its permissions change.
            const auto sub = folder.subfolders.find(KeyOf(name));
            if (now.folder && sub != folder.subfolders.end() &&
                (!sub->second->readable || sub->second->watch < 0) &&
                ::access(path.c_str(), R_OK | X_OK) == 0) {
                changed.push_back(name);
            }
        }
        for (const std::string& name : changed) {
            UpdateEntry(folder, name);
        }
        for (auto& [key, sub] : folder.subfolders) {
            RecheckLinks(*sub);
        }
    }

    std::vector<std::string> NamesFromTop(const Folder& folder) const {
        std::vector<std::string> names;
        for (const Folder* f : ChainFromTop(&folder)) {
            names.push_back(f->name);
        }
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

    // Applies one event to one node of the folder it names. Folders found to need a
    // second look once the batch is read are added to `recheck`.
    void Apply(const inotify_event& event, Folder& folder,
               std::vector<std::vector<std::string>>& recheck, bool& rebuild) {
        const bool isTop = &folder == tree.get();
        if (event.len == 0) {
            // The folder itself. The top one has no watched parent; neither has a folder
            // reached through a link, whose target may move or change its permissions.
            if (isTop && (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB))) {
                rebuild = true;
            } else if (folder.linked && (event.mask & (IN_MOVE_SELF | IN_ATTRIB))) {
                recheck.push_back(NamesFromTop(folder));
            }
            return;
        }
        const std::string name = event.name;
        if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            RemoveEntry(folder, name);
        } else if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            UpdateEntry(folder, name);
        } else if ((event.mask & IN_ATTRIB) && (event.mask & IN_ISDIR)) {
            RecheckFolder(folder, name);
        }
    }

    void Refresh() {
        if (fd < 0 || tree == nullptr) {
            return;
        }
        bool rebuild = false;
        // Folders whose watch the kernel dropped, or that need a second look.
        std::vector<std::vector<std::string>> recheck;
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
                if (event->mask & IN_IGNORED) {
                    // The kernel dropped the watch (folder deleted, file system
                    // unmounted). A deleted folder leaves through its parent's event;
                    // one that is still there must be read and watched again.
                    for (Folder* folder : it->second) {
                        folder->watch = -1;
                        if (folder == tree.get()) {
                            rebuild = true;
                        } else {
                            recheck.push_back(NamesFromTop(*folder));
                        }
                    }
                    byWatch.erase(it);
                    continue;
                }
                // Applying the event to one node never removes another node of the same
                // folder (that would be a loop), but it may add nodes: work on a copy.
                const std::vector<Folder*> nodes = it->second;
                for (Folder* folder : nodes) {
                    Apply(*event, *folder, recheck, rebuild);
                }
            }
        }
        if (!rebuild) {
            for (const auto& names : recheck) {
                if (Folder* folder = Resolve(names); folder != nullptr && folder->parent) {
                    const std::string name = folder->name;
                    if (folder->watch < 0) {
                        UpdateEntry(*folder->parent, name);
                    } else {
                        RecheckFolder(*folder->parent, name);
                    }
                }
            }
            PurgeRemoved();
            RecheckLinks(*tree);
        }
        if (watchFailed) {
            Drop();
            unavailable = true;
        } else if (rebuild) {
            Build(top);
        } else {
            PurgeRemoved();
        }
    }
};

LyricFileIndex::LyricFileIndex() : impl_(std::make_unique<Impl>()) {}
LyricFileIndex::~LyricFileIndex() = default;

std::vector<std::filesystem::path> LyricFileIndex::Find(const std::filesystem::path& folder,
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
    if (d.tree == nullptr) {
        return {};
    }
    return Collect(d.files, *d.tree, fileName, includeSubfolders, folder);
}

void LyricFileIndex::Refresh() {
    impl_->Refresh();
}

int LyricFileIndex::NotifyFd() const {
    return impl_->fd;
}

}  // namespace zelvaro
