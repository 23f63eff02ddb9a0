#pragma once
// Internal to the message layer: the windows of one thread and the connections that
// are bringing requests to them, served side by side from one poll set; and the
// registry of this process's windows.

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shared/msg/message_layer.h"
#include "shared/msg/wire_format.h"
#include "shared/platform/unique_fd.h"

namespace zelvaro::msg::detail {

using Clock = std::chrono::steady_clock;

struct Endpoint {
    WindowHandle handle = kNoWindow;
    std::string className;
    std::string windowsDir;
    std::string fileName;
    UniqueFd listener;
    std::shared_ptr<const WindowHandler> handler;
    ThreadQueue* queue = nullptr;  // the owning thread's queue
    pid_t pid = 0;                 // the creating process (a forked child owns nothing)
};

// This process's windows. One per process; survives until exit, when the endpoint
// files of windows still alive are removed.
struct Registry {
    static Registry& Instance();

    std::mutex mutex;
    pid_t pid = 0;
    std::map<WindowHandle, Endpoint*> windows;
    unsigned nextNumber = 1;
    // Endpoint file names of other processes' windows, so a send needs no folder scan.
    std::map<WindowHandle, std::string> fileNames;
};

// Runs a handler; an exception counts as no answer.
[[nodiscard]] std::optional<MessageReply> CallHandler(const WindowHandler& handler,
                                                      const Message& message);

class ThreadQueue {
public:
    ThreadQueue();
    ~ThreadQueue();
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    // The calling thread's queue (made on first use).
    static ThreadQueue& Current();

    void AddEndpoint(Endpoint* endpoint);
    // Also drops the connections that were bringing requests to it.
    void RemoveEndpoint(Endpoint* endpoint);

    // Waits up to `timeout` for this thread's descriptors and `extra` (when given, its
    // revents are filled in), serves what is ready and drops connections past their
    // deadline. Returns the number of handler calls.
    int PollOnce(Clock::duration timeout, pollfd* extra);

    [[nodiscard]] std::vector<PumpDescriptor> Descriptors() const;
    [[nodiscard]] std::optional<Clock::time_point> Deadline() const;
    void SetObserver(std::function<void()> observer);
    [[nodiscard]] bool HasObserver() const { return static_cast<bool>(observer_); }

    // In a forked child: forget (and close) everything inherited from the parent.
    void ResetAfterFork();
    static void ResetCurrentAfterFork();

private:
    struct Connection;

    void Accept(WindowHandle handle, int& calls);
    void Read(std::uint64_t id, int& calls);
    void Write(std::uint64_t id);
    void Dispatch(std::unique_ptr<Connection> connection, int& calls);
    void Finish(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> Take(std::uint64_t id);
    void DropOverdue(Clock::time_point now, int& calls);
    Endpoint* FindEndpoint(WindowHandle handle) const;
    void Changed() const;

    std::vector<Endpoint*> endpoints_;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::function<void()> observer_;
    std::uint64_t nextId_ = 1;
};

}  // namespace zelvaro::msg::detail
