#include "shared/msg/thread_queue.h"

#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace zelvaro::msg::detail {
namespace {

// Accepting is bounded per round so one busy window cannot starve the others.
constexpr int kAcceptsPerRound = 64;

thread_local ThreadQueue* currentQueue = nullptr;

void RemoveLiveEndpointFiles() {
    Registry& registry = Registry::Instance();
    const std::lock_guard lock(registry.mutex);
    if (registry.pid != ::getpid()) {
        return;
    }
    for (const auto& [handle, endpoint] : registry.windows) {
        ::unlink((endpoint->windowsDir + "/" + endpoint->fileName).c_str());
    }
}

void LockBeforeFork() {
    Registry::Instance().mutex.lock();
}

void UnlockInParent() {
    Registry::Instance().mutex.unlock();
}

void ForgetInChild() {
    Registry& registry = Registry::Instance();
    for (const auto& [handle, endpoint] : registry.windows) {
        endpoint->listener.Reset();  // the parent's endpoints stay the parent's
    }
    registry.windows.clear();
    registry.fileNames.clear();
    registry.pid = ::getpid();
    registry.mutex.unlock();
    ThreadQueue::ResetCurrentAfterFork();
}

}  // namespace

Registry& Registry::Instance() {
    // Never destroyed: windows and threads may outlive static destruction at exit.
    static Registry& registry = []() -> Registry& {
        auto& r = *new Registry;  // NOLINT(cppcoreguidelines-owning-memory)
        r.pid = ::getpid();
        std::atexit(RemoveLiveEndpointFiles);
        ::pthread_atfork(LockBeforeFork, UnlockInParent, ForgetInChild);
        return r;
    }();
    return registry;
}

std::optional<MessageReply> CallHandler(const WindowHandler& handler, const Message& message) {
    try {
        return handler(message);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelvaro: message handler failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "zelvaro: message handler failed\n");
    }
    return std::nullopt;
}

struct ThreadQueue::Connection {
    Connection(std::uint64_t id, UniqueFd fd, WindowHandle target)
        : id(id),
          fd(std::move(fd)),
          target(target),
          reader(target),
          deadline(Clock::now() + kFrameTimeout) {}

    std::uint64_t id;
    UniqueFd fd;
    WindowHandle target;
    RequestReader reader;
    Clock::time_point deadline;
    bool writing = false;  // the request is served; the reply is draining
    std::string reply;
    std::size_t sent = 0;
};

ThreadQueue::ThreadQueue() {
    currentQueue = this;
}

ThreadQueue::~ThreadQueue() {
    // A thread that ends with windows still alive: they can never be served again.
    Registry& registry = Registry::Instance();
    const std::lock_guard lock(registry.mutex);
    for (Endpoint* endpoint : endpoints_) {
        if (registry.pid == ::getpid() && registry.windows.erase(endpoint->handle) != 0) {
            ::unlink((endpoint->windowsDir + "/" + endpoint->fileName).c_str());
        }
        endpoint->listener.Reset();
    }
    currentQueue = nullptr;
}

ThreadQueue& ThreadQueue::Current() {
    thread_local ThreadQueue queue;
    return queue;
}

void ThreadQueue::ResetCurrentAfterFork() {
    if (currentQueue != nullptr) {
        currentQueue->ResetAfterFork();
    }
}

void ThreadQueue::ResetAfterFork() {
    endpoints_.clear();
    connections_.clear();
    observer_ = nullptr;
}

void ThreadQueue::AddEndpoint(Endpoint* endpoint) {
    endpoints_.push_back(endpoint);
    Changed();
}

void ThreadQueue::RemoveEndpoint(Endpoint* endpoint) {
    std::erase(endpoints_, endpoint);
    std::erase_if(connections_, [&](const std::unique_ptr<Connection>& c) {
        return !c->writing && c->target == endpoint->handle;
    });
    Changed();
}

Endpoint* ThreadQueue::FindEndpoint(WindowHandle handle) const {
    const auto it = std::find_if(endpoints_.begin(), endpoints_.end(),
                                 [&](const Endpoint* e) { return e->handle == handle; });
    return it == endpoints_.end() ? nullptr : *it;
}

void ThreadQueue::Changed() const {
    if (observer_) {
        observer_();
    }
}

void ThreadQueue::SetObserver(std::function<void()> observer) {
    observer_ = std::move(observer);
}

std::vector<PumpDescriptor> ThreadQueue::Descriptors() const {
    std::vector<PumpDescriptor> out;
    out.reserve(endpoints_.size() + connections_.size());
    for (const Endpoint* endpoint : endpoints_) {
        out.push_back({endpoint->listener.Get(), false});
    }
    for (const auto& connection : connections_) {
        out.push_back({connection->fd.Get(), connection->writing});
    }
    return out;
}

std::optional<Clock::time_point> ThreadQueue::Deadline() const {
    std::optional<Clock::time_point> earliest;
    for (const auto& connection : connections_) {
        if (!earliest || connection->deadline < *earliest) {
            earliest = connection->deadline;
        }
    }
    return earliest;
}

int ThreadQueue::PollOnce(Clock::duration timeout, pollfd* extra) {
    // Descriptors are remembered by handle or connection id, not by number: a handler
    // run earlier in this round may close a descriptor and reuse its number.
    struct Source {
        bool listener;
        std::uint64_t key;
    };
    std::vector<pollfd> fds;
    std::vector<Source> sources;
    if (extra != nullptr) {
        fds.push_back(*extra);
        sources.push_back({false, 0});
    }
    // Connections first: those that end this round make room for new ones below the cap.
    for (const auto& connection : connections_) {
        fds.push_back(
            {connection->fd.Get(), static_cast<short>(connection->writing ? POLLOUT : POLLIN), 0});
        sources.push_back({false, connection->id});
    }
    for (const Endpoint* endpoint : endpoints_) {
        fds.push_back({endpoint->listener.Get(), POLLIN, 0});
        sources.push_back({true, endpoint->handle});
    }

    auto now = Clock::now();
    if (const auto deadline = Deadline()) {
        timeout =
            std::min<Clock::duration>(timeout, std::max<Clock::duration>(*deadline - now, {}));
    }
    timeout = std::max<Clock::duration>(timeout, {});
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timespec wait{static_cast<time_t>(seconds.count()),
                        static_cast<long>(std::chrono::nanoseconds(timeout - seconds).count())};
    const int ready = ::ppoll(fds.data(), fds.size(), &wait, nullptr);

    int calls = 0;
    if (extra != nullptr) {
        extra->revents = ready > 0 ? fds[0].revents : 0;
    }
    for (std::size_t i = extra != nullptr ? 1 : 0; ready > 0 && i < fds.size(); ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        if (sources[i].listener) {
            Accept(static_cast<WindowHandle>(sources[i].key), calls);
        } else if (fds[i].events & POLLOUT) {
            Write(sources[i].key);
        } else {
            Read(sources[i].key, calls);
        }
    }
    DropOverdue(Clock::now(), calls);
    return calls;
}

void ThreadQueue::Accept(WindowHandle handle, int& calls) {
    for (int i = 0; i < kAcceptsPerRound; ++i) {
        const Endpoint* endpoint = FindEndpoint(handle);  // a handler may have destroyed it
        if (endpoint == nullptr) {
            return;
        }
        UniqueFd fd(
            ::accept4(endpoint->listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::geteuid()) {
            continue;  // another user's process: closed without a word
        }
        if (std::count_if(connections_.begin(), connections_.end(), [&](const auto& c) {
                return c->target == handle;
            }) >= static_cast<std::ptrdiff_t>(kMaxConnectionsPerWindow)) {
            continue;  // too many held already: closed at once
        }
        const std::uint64_t id = nextId_++;
        connections_.push_back(std::make_unique<Connection>(id, std::move(fd), handle));
        // The request has usually arrived with the connection and is served at once; only
        // one still on its way is announced for watching. A display polls several times a
        // second, and an event loop that set up a watch for each of those connections and
        // took it down again would do most of its work on that.
        Read(id, calls);
        if (std::any_of(connections_.begin(), connections_.end(),
                        [&](const auto& c) { return c->id == id; })) {
            Changed();
        }
    }
}

std::unique_ptr<ThreadQueue::Connection> ThreadQueue::Take(std::uint64_t id) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [&](const auto& c) { return c->id == id; });
    if (it == connections_.end()) {
        return nullptr;
    }
    auto connection = std::move(*it);
    connections_.erase(it);
    return connection;
}

void ThreadQueue::Read(std::uint64_t id, int& calls) {
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [&](const auto& c) { return c->id == id; });
    if (it == connections_.end() || (*it)->writing) {
        return;
    }
    Connection& connection = **it;
    char buffer[16384];
    for (;;) {
        // One read takes header and payload together; bytes past the frame make it invalid.
        const ssize_t got = ::recv(connection.fd.Get(), buffer, sizeof buffer, 0);
        FrameState state = FrameState::Incomplete;
        if (got > 0) {
            state = connection.reader.Feed({buffer, static_cast<std::size_t>(got)});
        } else if (got == 0) {
            state = connection.reader.Finish();  // ended early, or an IsWindow probe
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN) {
            return;
        } else {
            state = FrameState::Invalid;
        }
        if (state == FrameState::Complete) {
            Dispatch(Take(id), calls);
            return;
        }
        if (state == FrameState::Invalid) {
            Take(id);  // closed without a reply
            Changed();
            return;
        }
    }
}

void ThreadQueue::Dispatch(std::unique_ptr<Connection> connection, int& calls) {
    Changed();  // no longer watched while its handler runs
    const Endpoint* endpoint = FindEndpoint(connection->target);
    if (endpoint == nullptr) {
        return;
    }
    const auto handler = endpoint->handler;  // stays alive if the window goes meanwhile
    const RequestFrame& frame = connection->reader.Frame();
    ++calls;
    const auto reply = CallHandler(
        *handler, Message{frame.target, frame.msg, frame.wParam, frame.lParam, frame.payload});
    if (!reply || reply->data.size() > kMaxFrameData) {
        return;
    }
    connection->reply = EncodeReply(reply->result, reply->data);
    connection->writing = true;
    connection->deadline = Clock::now() + kFrameTimeout;
    Finish(std::move(connection));
}

// Sends what it can of the reply; the rest drains as the sender reads.
void ThreadQueue::Finish(std::unique_ptr<Connection> connection) {
    while (connection->sent < connection->reply.size()) {
        const ssize_t n = ::send(connection->fd.Get(), connection->reply.data() + connection->sent,
                                 connection->reply.size() - connection->sent, MSG_NOSIGNAL);
        if (n > 0) {
            connection->sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            connections_.push_back(std::move(connection));
            Changed();
            return;
        } else {
            return;  // the sender has gone
        }
    }
}

void ThreadQueue::Write(std::uint64_t id) {
    auto connection = Take(id);
    if (connection) {
        Finish(std::move(connection));
        Changed();
    }
}

void ThreadQueue::DropOverdue(Clock::time_point now, int& calls) {
    // A frame may have come in whole, in time, while a handler of this round ran: it
    // is served, not dropped. A stalled one still finds nothing to read.
    std::vector<std::uint64_t> late;
    for (const auto& connection : connections_) {
        if (!connection->writing && connection->deadline <= now) {
            late.push_back(connection->id);
        }
    }
    for (const std::uint64_t id : late) {
        Read(id, calls);
    }
    const auto dropped = std::erase_if(
        connections_, [&](const std::unique_ptr<Connection>& c) { return c->deadline <= now; });
    if (dropped != 0) {
        Changed();
    }
}

}  // namespace zelvaro::msg::detail
