#pragma once
// Root passes every permission check, so a test of what permissions stop plays its
// scene as the unprivileged user "nobody" in a child process when it runs as root (as
// it does in CI), and in this process otherwise.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zelvaro::testing {

// Runs `scene`, which returns what went wrong ("" when everything held). `owned` (the
// test's own folder) is given to that user first, so the scene may make files in it.
inline std::string AsUnprivilegedUser(const std::filesystem::path& owned,
                                      const std::function<std::string()>& scene) {
    if (::geteuid() != 0) {
        return scene();
    }
    constexpr uid_t kNobody = 65534;
    if (::chown(owned.c_str(), kNobody, kNobody) != 0) {
        return "cannot give " + owned.string() + " to nobody";
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        return "cannot make a pipe";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return "cannot fork";
    }
    if (child == 0) {
        ::close(fds[0]);
        std::string problem = "cannot become nobody";
        if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
            problem = scene();
        }
        (void)!::write(fds[1], problem.data(), problem.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string problem;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        problem.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return "the scene's process did not end normally: " + problem;
    }
    return problem;
}

}  // namespace zelvaro::testing
