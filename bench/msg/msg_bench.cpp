// Round trip of a cross-process send (a text record to a window of another process and
// its answer) against a raw Unix-socket echo of the same bytes in the same run: once
// with a new connection per round trip, as the layer makes, and once over one kept
// connection (the floor no per-request connection can reach).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shared/msg/message_layer.h"
#include "shared/msg/wire_format.h"
#include "shared/platform/unique_fd.h"

namespace {

using namespace zelvaro;
using namespace zelvaro::msg;

// Result that the window's handler returns for a record that parses. The send benchmark checks for
// it, and the echo's reply is encoded with it.
constexpr std::int64_t kHandled = 0x2A5C1003;

// Loops because a read may return fewer bytes than asked for. Returns false on end of stream (the
// peer closed) or on any error, including an interrupted call.
bool ReadExactly(int fd, char* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out + got, size - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that would end
// the process. A partial send counts as failure.
bool WriteAll(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed struct and the size - 1 limit keep sun_path NUL-terminated; a longer path is cut
    // short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// On a failed connect the descriptor is reset, and callers detect this through the handle's
// boolean test.
UniqueFd ConnectTo(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = Address(path);
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        fd.Reset();
    }
    return fd;
}

// The receivers run as child processes for the whole run.
struct Fixture {
    std::string scratch;
    std::string echoPath;
    std::string request;  // the bytes of the layer's request
    std::string reply;    // and of its reply
    WindowHandle window = kNoWindow;
    std::vector<pid_t> children;

    // Order matters. The runtime directory is set before forking, so the window child inherits it.
    // The request is encoded only once the window handle is known, because it carries that handle.
    // The echo child starts last, because it needs the request's size and the reply.
    Fixture() {
        char pattern[] = "/tmp/zelvaro-msgbench.XXXXXX";
        scratch = ::mkdtemp(pattern);
        ::setenv("ZELVARO_RUNTIME_DIR", (scratch + "/runtime").c_str(), 1);
        echoPath = scratch + "/echo";
        StartWindowProcess();
        request = EncodeRequest(window, WM_COPYDATA, kCopyDataWParam, 0,
                                BuildTextRecord("Artist - Title"));
        reply = EncodeReply(kHandled, "");
        StartEchoProcess();
    }
    ~Fixture() {
        // Children never exit on their own, so each one is killed and reaped before the scratch
        // directory is removed.
        for (pid_t child : children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
    }

    void StartWindowProcess() {
        // The child writes its window handle into this pipe. The parent blocks on it, so no send
        // happens before the window exists.
        int ready[2];
        if (::pipe(ready) != 0) {
            std::abort();
        }
        const pid_t child = ::fork();
        if (child == 0) {
            auto created = CreateWindow("Bench", [](const Message& m) -> MessageReply {
                return ParseTextRecord(m.payload) ? kHandled : 0;
            });
            // kNoWindow is sent when creation fails, which makes the parent abort.
            const WindowHandle handle = created.window ? created.window->Handle() : kNoWindow;
            (void)!::write(ready[1], &handle, sizeof handle);
            // Serves messages until the destructor's SIGKILL.
            for (;;) {
                ProcessMessages(std::chrono::milliseconds(1000));
            }
        }
        children.push_back(child);
        ::close(ready[1]);
        // A child that dies before writing closes the pipe, the read returns end of stream, and
        // the parent aborts instead of hanging.
        if (!ReadExactly(ready[0], reinterpret_cast<char*>(&window), sizeof window) ||
            window == kNoWindow) {
            std::abort();
        }
        ::close(ready[0]);
    }

    // Reads a request's bytes and answers with the reply's bytes, per connection, for
    // as many requests as each connection brings.
    void StartEchoProcess() {
        // The socket is bound and listening before the fork. Connections made after the
        // constructor returns are therefore queued, and the child inherits the listener.
        UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const auto address = Address(echoPath);
        if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                0 ||
            ::listen(listener.Get(), SOMAXCONN) != 0) {
            std::abort();
        }
        const pid_t child = ::fork();
        if (child == 0) {
            // Each round trip reads exactly request.size() bytes, so clients must send exactly the
            // request's bytes.
            std::string buffer(request.size(), '\0');
            for (;;) {
                UniqueFd connection(::accept(listener.Get(), nullptr, nullptr));
                // Serves one connection until the client closes or a write fails. The connection's
                // descriptor is then released when the loop iteration ends.
                while (ReadExactly(connection.Get(), buffer.data(), buffer.size()) &&
                       WriteAll(connection.Get(), reply)) {
                }
            }
        }
        children.push_back(child);
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_SendMessageCrossProcess(benchmark::State& state) {
    Fixture& f = Shared();
    const std::string record = BuildTextRecord("Artist - Title");
    for (auto _ : state) {
        // One full round trip through the layer. Any result other than kHandled stops the
        // benchmark.
        const auto result = SendMessage(f.window, WM_COPYDATA, kCopyDataWParam, 0, record);
        if (result.result != kHandled) {
            state.SkipWithError("send failed");
            break;
        }
    }
}
BENCHMARK(BM_SendMessageCrossProcess);

void BM_RawEchoConnectionPerRoundTrip(benchmark::State& state) {
    Fixture& f = Shared();
    std::string answer(f.reply.size(), '\0');
    for (auto _ : state) {
        // The connection is made and closed within each iteration, so connect and teardown are
        // part of every timing.
        UniqueFd connection = ConnectTo(f.echoPath);
        if (!connection || !WriteAll(connection.Get(), f.request) ||
            !ReadExactly(connection.Get(), answer.data(), answer.size())) {
            state.SkipWithError("echo failed");
            break;
        }
    }
}
BENCHMARK(BM_RawEchoConnectionPerRoundTrip);

void BM_RawEchoKeptConnection(benchmark::State& state) {
    Fixture& f = Shared();
    std::string answer(f.reply.size(), '\0');
    // Connected once before timing. The echo child's inner loop serves this one connection for all
    // iterations.
    UniqueFd connection = ConnectTo(f.echoPath);
    for (auto _ : state) {
        if (!WriteAll(connection.Get(), f.request) ||
            !ReadExactly(connection.Get(), answer.data(), answer.size())) {
            state.SkipWithError("echo failed");
            break;
        }
    }
}
BENCHMARK(BM_RawEchoKeptConnection);

}  // namespace
