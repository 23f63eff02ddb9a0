/*
 * Names, lists, binds and connects to endpoint sockets in the windows folder. A new listener is
 * bound under a ".bind-" temporary name and renamed into place once it listens. Listing removes
 * temporaries whose process is gone, and a refused connect to a dead process's file unlinks that
 * file. One process-wide cached listing, guarded by its own mutex, lets frequent finders skip
 * rereading the folder while the folder's stamp shows the same entries and MayKeepListing held
 * when the listing was read.
 */
#include "shared/msg/endpoint_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/statfs.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace zelvaro::msg::detail {
namespace {

// A temporary name is this prefix plus the handle's eight hex digits; ParseEndpointFileName
// rejects it, as its ninth character is a hex digit, not '.'.
constexpr std::string_view kBindPrefix = ".bind-";

std::string HandleHex(WindowHandle handle) {
    // Eight digits and the terminator; %08x pads with zeros, so handle 0x1A201 becomes "0001a201".
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", handle);
    return hex;
}

std::optional<WindowHandle> ParseHandleHex(std::string_view hex) {
    // Accepts exactly eight lowercase hex digits, the form HandleHex writes, so "0001A201" or a
    // seven-digit string gives nothing.
    if (hex.size() != 8) {
        return std::nullopt;
    }
    WindowHandle value = 0;
    for (char c : hex) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<WindowHandle>(digit);
    }
    return value;
}

// A socket address for dir/name. Paths too long for sun_path go through the folder's
// descriptor (/proc/self/fd/N/name), which `dirHold` keeps open while it is used.
bool MakeAddress(const std::string& dir, const std::string& name, sockaddr_un& address,
                 UniqueFd& dirHold) {
    address = {};
    address.sun_family = AF_UNIX;
    std::string path = dir + "/" + name;
    // sun_path must also hold the terminating zero, hence >=.
    if (path.size() >= sizeof address.sun_path) {
        dirHold.Reset(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!dirHold) {
            return false;
        }
        // /proc/self/fd/N resolves to the opened folder, so this shorter path names the same file
        // only while dirHold stays open.
        path = "/proc/self/fd/" + std::to_string(dirHold.Get()) + "/" + name;
        if (path.size() >= sizeof address.sun_path) {
            return false;
        }
    }
    // Copies the terminating zero as well; the rest of address was zeroed above.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool ProcessIsGone(pid_t pid) {
    // Signal 0 only checks that the pid exists; EPERM (it exists but belongs to another user)
    // counts as alive, and a pid of 0 or below is never reported gone.
    return pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::string EndpointFileName(WindowHandle handle, std::string_view className) {
    return HandleHex(handle) + "." + std::string(className);
}

std::optional<EndpointFile> ParseEndpointFileName(std::string_view fileName) {
    // Eight hex digits, a dot and at least one class byte: ten characters at least.
    if (fileName.size() < 10 || fileName[8] != '.') {
        return std::nullopt;
    }
    const auto handle = ParseHandleHex(fileName.substr(0, 8));
    // Rejects handles CreateWindow never gives: zero, HWND_BROADCAST, and any whose low byte n is
    // 0.
    if (!handle || *handle == kNoWindow || *handle == HWND_BROADCAST || (*handle & 0xFF) == 0) {
        return std::nullopt;
    }
    // The class is everything after the dot, so "0001a201.player" gives handle 0x1A201 and class
    // "player".
    return EndpointFile{*handle, std::string(fileName.substr(9)), std::string(fileName)};
}

std::vector<EndpointFile> ListEndpointFiles(const std::string& windowsDir, bool* complete) {
    std::vector<EndpointFile> files;
    if (complete != nullptr) {
        *complete = false;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(windowsDir.c_str()), ::closedir);
    if (!dir) {
        return files;
    }
    bool readAll = false;
    for (;;) {
        errno = 0;  // readdir ends with it untouched, or fails with it set
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            // A null entry with errno still 0 is the end of the folder; anything else leaves the
            // listing partial.
            readAll = errno == 0;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name.starts_with(kBindPrefix)) {
            // A window that was being created when its process died.
            const auto handle = ParseHandleHex(name.substr(kBindPrefix.size()));
            // The owner is the handle shifted right by 8, so ".bind-0001a201" is checked against
            // pid 0x1A2; a live owner may still be binding, and its file stays.
            if (handle && ProcessIsGone(static_cast<pid_t>(WindowProcessId(*handle)))) {
                ::unlink((windowsDir + "/" + std::string(name)).c_str());
            }
            continue;
        }
        if (auto file = ParseEndpointFileName(name)) {
            files.push_back(std::move(*file));
        }
    }
    if (complete != nullptr) {
        *complete = readAll;
    }
    // Handle order, then file name, gives callers that stop at the first match a fixed result even
    // when a stale file shares a handle with a new one.
    std::sort(files.begin(), files.end(), [](const EndpointFile& a, const EndpointFile& b) {
        return a.handle != b.handle ? a.handle < b.handle : a.fileName < b.fileName;
    });
    return files;
}

namespace {

// The single kept listing: the folder it came from, the stamp it was read under and its files; an
// empty dir means nothing is kept.
struct KeptListing {
    std::mutex mutex;
    std::optional<std::string> dir;
    FolderStamp stamp;
    std::vector<EndpointFile> files;

    // Left alive at exit, as threads may still look for windows then; its lock is held
    // across fork, so a child never starts with it taken by a thread it does not have.
    static KeptListing& Instance() {
        static KeptListing& kept = []() -> KeptListing& {
            // Allocated once and never deleted, so no destructor runs at exit.
            auto& k = *new KeptListing;  // NOLINT(cppcoreguidelines-owning-memory)
            ::pthread_atfork([] { Instance().mutex.lock(); }, [] { Instance().mutex.unlock(); },
                             [] { Instance().mutex.unlock(); });
            return k;
        }();
        return kept;
    }
};

}  // namespace

bool MayKeepListing(const FolderStamp& stamp, std::int64_t fileSystemType) {
    // Local file systems: their stamps come from this kernel's clock, in steps of a
    // second at most.
    constexpr std::int64_t kLocal[] = {
        0x01021994,  // tmpfs
        0xEF53,      // ext2, ext3, ext4
        0x58465342,  // XFS
        0x9123683E,  // Btrfs
        0xF2F52010,  // F2FS
        0x794C7630,  // overlayfs (a container's file system)
    };
    constexpr std::int64_t kSecondNs = 1'000'000'000;
    // On ext4, a stamp read 1.5 s after the last change passes, while one read 0.4 s after fails,
    // as does any type not in the list.
    return std::find(std::begin(kLocal), std::end(kLocal), fileSystemType) != std::end(kLocal) &&
           stamp.readNs - stamp.changedNs >= kSecondNs;
}

std::vector<EndpointFile> ListEndpointFilesCached(const std::string& windowsDir,
                                                  const FolderStamp& stamp) {
    KeptListing& kept = KeptListing::Instance();
    {
        const std::lock_guard lock(kept.mutex);
        // A hit returns a copy taken under the lock, so callers never share the kept vector.
        if (kept.dir == windowsDir && kept.stamp.SameEntriesAs(stamp)) {
            return kept.files;
        }
    }
    bool complete = false;
    // Reads the folder outside the lock, so other threads asking meanwhile are not held up by it.
    std::vector<EndpointFile> files = ListEndpointFiles(windowsDir, &complete);
    struct statfs fs {};
    // statfs is only reached for a complete listing, and a failing statfs keeps nothing.
    const bool keep = complete && ::statfs(windowsDir.c_str(), &fs) == 0 &&
                      MayKeepListing(stamp, static_cast<std::int64_t>(fs.f_type));
    const std::lock_guard lock(kept.mutex);
    if (keep) {
        kept.dir = windowsDir;
        kept.stamp = stamp;
        kept.files = files;
    } else {
        // Dropping the older listing makes the next call reread rather than return files that
        // predate this read.
        kept.dir.reset();
    }
    return files;
}

ConnectOutcome ConnectEndpoint(const std::string& windowsDir, const EndpointFile& file,
                               UniqueFd& connection) {
    sockaddr_un address;
    UniqueFd dirHold;
    if (!MakeAddress(windowsDir, file.fileName, address, dirHold)) {
        // An unreachable address is reported like a missing listener.
        return ConnectOutcome::Gone;
    }
    connection.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!connection) {
        return ConnectOutcome::Gone;
    }
    // A nonblocking connect on a Unix stream socket completes or fails at once; EAGAIN means the
    // listen queue is full.
    if (::connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
        0) {
        return ConnectOutcome::Connected;
    }
    const int error = errno;
    connection.Reset();
    if (error == EAGAIN) {
        return ConnectOutcome::Busy;
    }
    // A refusal means no listener on the file; it is removed only when the owner's process no
    // longer exists, so a process still binding keeps its file.
    if (error == ECONNREFUSED && ProcessIsGone(static_cast<pid_t>(WindowProcessId(file.handle)))) {
        ::unlink((windowsDir + "/" + file.fileName).c_str());
    }
    return ConnectOutcome::Gone;
}

bool BindEndpoint(const std::string& windowsDir, const std::string& fileName, UniqueFd& listener,
                  std::string& error) {
    // The first eight bytes of the endpoint name are the handle's hex digits, so each handle has
    // its own temporary name.
    const std::string tempName = std::string(kBindPrefix) + fileName.substr(0, 8);
    const std::string tempPath = windowsDir + "/" + tempName;
    sockaddr_un address;
    UniqueFd dirHold;
    if (!MakeAddress(windowsDir, tempName, address, dirHold)) {
        error = "endpoint path too long: " + tempPath;
        return false;
    }
    listener.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ::unlink(tempPath.c_str());  // left by an earlier process with our pid
    // Renaming only after listen means the endpoint name never appears before connections can be
    // queued; rename replaces any file already under that name. Any failure removes the temporary
    // and closes the socket, and the message carries errno of the call that failed.
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), SOMAXCONN) != 0 ||
        ::rename(tempPath.c_str(), (windowsDir + "/" + fileName).c_str()) != 0) {
        error =
            "cannot create endpoint " + windowsDir + "/" + fileName + ": " + std::strerror(errno);
        ::unlink(tempPath.c_str());
        listener.Reset();
        return false;
    }
    return true;
}

void RemoveEndpointFiles(const std::string& windowsDir, WindowHandle handle) {
    // Lists the whole folder again, so each call costs a directory read.
    for (const auto& file : ListEndpointFiles(windowsDir)) {
        if (file.handle == handle) {
            ::unlink((windowsDir + "/" + file.fileName).c_str());
        }
    }
}

}  // namespace zelvaro::msg::detail
