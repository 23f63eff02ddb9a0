#include "shared/msg/runtime_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace zelvaro::msg {
namespace {

std::int64_t ToNs(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool IsSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// mkdir -p with mode 0700 for every folder it makes.
bool MakeFolders(const std::string& path, std::string& error) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') {
            continue;
        }
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Empty when the folder belongs to the user and is closed to group and others. The
// folder itself must not be a symbolic link: in a folder open to everyone, such as /tmp,
// another user could plant one that leads our endpoints wherever they like.
std::string CheckFolder(const std::string& path, FolderStamp* stamp = nullptr) {
    // The clock the kernel stamps inodes with; read first, so that any later change
    // carries this time or a later one.
    timespec before{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &before);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "cannot use " + path + ": " + std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode)) {
        return path + " is a symbolic link; it must be a folder of its own";
    }
    if (!S_ISDIR(st.st_mode)) {
        return path + " is not a directory";
    }
    if (st.st_uid != ::geteuid()) {
        return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    }
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return path + " is open to group or others (mode " + mode + "); it must be 0700";
    }
    if (stamp != nullptr) {
        *stamp = {st.st_dev, st.st_ino, ToNs(st.st_ctim), ToNs(before)};
    }
    return {};
}

}  // namespace

std::string RuntimeDirectoryPath(const char* zelvaroRuntimeDir, const char* xdgRuntimeDir,
                                 uid_t uid) {
    std::string path;
    if (IsSet(zelvaroRuntimeDir)) {
        path = zelvaroRuntimeDir;
    } else if (IsSet(xdgRuntimeDir)) {
        path = std::string(xdgRuntimeDir) + "/zelvaro";
    } else {
        path = "/tmp/zelvaro-" + std::to_string(uid);
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

RuntimeDirectory OpenRuntimeDirectory(bool create) {
    RuntimeDirectory dir;
    dir.root = RuntimeDirectoryPath(std::getenv("ZELVARO_RUNTIME_DIR"),
                                    std::getenv("XDG_RUNTIME_DIR"), ::geteuid());
    dir.windows = dir.root + "/windows";
    if (create && !MakeFolders(dir.windows, dir.error)) {
        dir.error = "message layer runtime directory refused: " + dir.error;
        return dir;
    }
    auto problem = CheckFolder(dir.root);
    if (problem.empty()) {
        problem = CheckFolder(dir.windows, &dir.windowsStamp);
    }
    if (!problem.empty()) {
        dir.error = "message layer runtime directory refused: " + problem;
    }
    return dir;
}

}  // namespace zelvaro::msg
