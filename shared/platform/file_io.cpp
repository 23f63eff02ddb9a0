#include "shared/platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

std::string Describe(const fs::path& file, const char* what, int err) {
    return std::string(what) + " " + file.string() + ": " + std::strerror(err);
}

// Closes the descriptor it holds when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    // Closes now, so that a failing close (a delayed write error) can be seen.
    [[nodiscard]] int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// As many links as the kernel itself follows before it gives up.
constexpr int kMaxLinkHops = 40;

// The file a write really replaces: a symbolic link is followed to its target, which
// need not exist yet (writing through such a link creates it, as the shell does).
bool ResolveTarget(const fs::path& file, fs::path& target, std::string& error) {
    std::error_code ec;
    target = file;
    for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        if (hops == kMaxLinkHops) {
            error = "cannot follow the link " + file.string() + ": too many levels of links";
            return false;
        }
        const fs::path next = fs::read_symlink(target, ec);
        if (ec) {
            error = "cannot follow the link " + file.string() + ": " + ec.message();
            return false;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return true;
}

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

FileReadResult ReadFileBytes(const fs::path& file) {
    FileReadResult result;
    // Non-blocking open so that a pipe or device in place of the file cannot stall us
    // before the type check below.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        const int err = errno;
        result.status =
            (err == ENOENT || err == ENOTDIR) ? FileReadStatus::Missing : FileReadStatus::Failed;
        result.error = Describe(file, "cannot open", err);
        return result;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        result.status = FileReadStatus::Failed;
        result.error = file.string() + " is not a regular file";
        return result;
    }
    result.bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.status = FileReadStatus::Failed;
            result.error = Describe(file, "cannot read", errno);
            result.bytes.clear();
            return result;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    result.status = FileReadStatus::Ok;
    return result;
}

FileWriteResult WriteFileAtomically(const fs::path& file, std::string_view bytes) {
    FileWriteResult result;
    fs::path target;
    if (!ResolveTarget(file, target, result.error)) {
        return result;
    }
    struct stat st {};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        result.error = target.string() + " is not a regular file";
        return result;
    }
    // The rename below needs only the folder's permission; a file its owner made
    // read-only must not be replaced behind their back.
    if (existed && ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)) {
        result.error = "cannot write " + target.string() + ": the file is read-only";
        return result;
    }
    if (!target.has_filename()) {
        result.error = "no file name in " + target.string();
        return result;
    }

    // A private mode until the final permissions are set, so that an existing private
    // file is never readable by others through its temporary copy.
    const mode_t createMode = existed ? 0600 : 0666;
    fs::path temp;
    int raw = -1;
    for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = target;
        // A short name of its own: a target whose name is near the file system's limit
        // must not fail for want of room in the temporary name.
        temp.replace_filename(".zelvaro-tmp-" + std::to_string(::getpid()) + "-" +
                              std::to_string(g_tempCounter.fetch_add(1)));
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (raw < 0 && errno != EEXIST) {
            break;
        }
    }
    if (raw < 0) {
        result.error = Describe(target, "cannot create a temporary file beside", errno);
        return result;
    }
    FileDescriptor fd(raw);
    const auto fail = [&](const char* what, int err) {
        result.error = Describe(target, what, err);
        ::unlink(temp.c_str());
        return result;
    };
    if (!WriteAll(fd.get(), bytes)) {
        return fail("cannot write", errno);
    }
    // Keeping the mode is best effort: some file systems refuse chmod, and the file's
    // contents matter more than its bits.
    if (existed) {
        (void)::fchmod(fd.get(), st.st_mode & 07777);
    }
    if (::fsync(fd.get()) != 0) {
        return fail("cannot flush", errno);
    }
    if (fd.Close() != 0) {
        return fail("cannot write", errno);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        return fail("cannot replace", errno);
    }
    // Make the rename itself durable; failure here does not undo the write.
    fs::path dir = target.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    FileDescriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0) {
        (void)::fsync(dirFd.get());
    }
    result.written = true;
    return result;
}

}  // namespace zelvaro
