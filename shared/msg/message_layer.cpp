/*
 * Builds windows and message sending on the endpoint files. CreateWindow picks a free handle under
 * the registry lock, binds its listener, records the endpoint in the registry and adds it to the
 * creating thread's queue; the Window destructor undoes this in reverse. SendMessage calls the
 * handler directly when the target is a window of the calling thread; otherwise it finds the
 * endpoint file, first by a remembered name and then by listing, connects, and trades one request
 * for one reply while the thread's queue keeps serving its own windows. Broadcast, enumeration and
 * lookups walk the listing and skip stale files.
 */
#include "shared/msg/message_layer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "shared/msg/endpoint_directory.h"
#include "shared/msg/runtime_directory.h"
#include "shared/msg/thread_queue.h"
#include "shared/msg/wire_format.h"

namespace zelvaro::msg {

using detail::Clock;
using detail::ConnectOutcome;
using detail::Endpoint;
using detail::EndpointFile;
using detail::Registry;
using detail::ThreadQueue;

// While the owner waits for a full listen queue to drain, it keeps serving its windows.
constexpr std::chrono::milliseconds kBusyRetry{10};

struct CreateWindowAccess {
    static std::unique_ptr<Window> Make(std::unique_ptr<Endpoint> endpoint) {
        // Lets CreateWindow turn a registered endpoint into the Window that owns it.
        return std::unique_ptr<Window>(new Window(std::move(endpoint)));
    }
};

namespace {

bool ValidClassName(std::string_view name) {
    // The two-character view includes the zero byte, which a plain literal would stop before; a
    // valid name has 1..kMaxClassNameLength bytes.
    return !name.empty() && name.size() <= kMaxClassNameLength &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

bool IsOwnProcess(WindowHandle handle) {
    // A handle's pid is its upper 24 bits, so 0x1A201 belongs to pid 0x1A2.
    return static_cast<pid_t>(WindowProcessId(handle)) == ::getpid();
}

// The handler of a window of the calling thread, for a direct call.
std::shared_ptr<const WindowHandler> DirectHandler(WindowHandle handle) {
    Registry& registry = Registry::Instance();
    const std::lock_guard lock(registry.mutex);
    const auto it = registry.windows.find(handle);
    // Only the thread whose queue holds the window gets a handler; other threads of this process,
    // like other processes, go through the socket.
    if (it == registry.windows.end() || it->second->queue != &ThreadQueue::Current()) {
        return nullptr;
    }
    // The shared_ptr copy keeps the handler alive after the lock is released and while it runs.
    return it->second->handler;
}

bool OwnWindowExists(WindowHandle handle) {
    Registry& registry = Registry::Instance();
    const std::lock_guard lock(registry.mutex);
    return registry.windows.contains(handle);
}

// A file that names a window of this process which this process does not have.
bool IsOwnStaleFile(const std::string& windowsDir, const EndpointFile& file) {
    if (!IsOwnProcess(file.handle)) {
        return false;
    }
    Registry& registry = Registry::Instance();
    const std::lock_guard lock(registry.mutex);
    const auto it = registry.windows.find(file.handle);
    // A file counts as ours only when the registry has its handle under this exact file name; any
    // other file with our pid is unlinked and reported stale.
    if (it != registry.windows.end() && it->second->fileName == file.fileName) {
        return false;
    }
    ::unlink((windowsDir + "/" + file.fileName).c_str());
    return true;
}

// Whether a window (not one of this process) accepts connections.
bool IsLive(const std::string& windowsDir, const EndpointFile& file) {
    if (IsOwnProcess(file.handle)) {
        // Own windows are judged from the registry, without connecting to ourselves.
        return !IsOwnStaleFile(windowsDir, file);
    }
    UniqueFd connection;
    // Busy counts as live, as a full queue still means a listener; the probe connection closes
    // when it leaves scope.
    return detail::ConnectEndpoint(windowsDir, file, connection) != ConnectOutcome::Gone;
}

std::optional<EndpointFile> LocateEndpoint(const std::string& windowsDir, WindowHandle handle,
                                           bool useCache) {
    Registry& registry = Registry::Instance();
    if (useCache) {
        const std::lock_guard lock(registry.mutex);
        if (const auto it = registry.fileNames.find(handle); it != registry.fileNames.end()) {
            // The remembered name is reparsed, not checked on disk, so it may name a file that is
            // gone; SendMessage copes by looking again.
            return detail::ParseEndpointFileName(it->second);
        }
    }
    for (auto& file : detail::ListEndpointFiles(windowsDir)) {
        if (file.handle == handle) {
            const std::lock_guard lock(registry.mutex);
            // A hit found by listing is remembered for later sends to this handle.
            registry.fileNames[handle] = file.fileName;
            return std::move(file);
        }
    }
    return std::nullopt;
}

void ForgetFileName(WindowHandle handle) {
    Registry& registry = Registry::Instance();
    const std::lock_guard lock(registry.mutex);
    registry.fileNames.erase(handle);
}

// Connects to a window, waiting (and serving) while its listen queue is full.
bool Connect(const std::string& windowsDir, const EndpointFile& file, Clock::time_point deadline,
             UniqueFd& connection) {
    for (;;) {
        const auto outcome = detail::ConnectEndpoint(windowsDir, file, connection);
        if (outcome == ConnectOutcome::Connected) {
            return true;
        }
        // Gone gives up at once; Busy retries until the deadline.
        if (outcome == ConnectOutcome::Gone || Clock::now() >= deadline) {
            return false;
        }
        // Waits 10 ms or the time left, whichever is shorter, serving this thread's windows in the
        // meantime.
        ThreadQueue::Current().PollOnce(
            std::min<Clock::duration>(kBusyRetry, deadline - Clock::now()), nullptr);
    }
}

// One request and its reply over an open connection; serves the calling thread's
// windows while it waits.
SendResult Exchange(UniqueFd connection, const std::string& request, Clock::time_point deadline) {
    std::size_t sent = 0;
    ReplyReader reader;
    char buffer[16384];
    for (;;) {
        // Sends what the socket takes; EAGAIN leaves the rest for a later round, when the poll
        // asks for POLLOUT.
        while (sent < request.size()) {
            const ssize_t n = ::send(connection.Get(), request.data() + sent, request.size() - sent,
                                     MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                break;
            } else {
                return {};  // refused and closed before the request was in
            }
        }
        const auto now = Clock::now();
        // One deadline covers sending and waiting for the reply.
        if (now >= deadline) {
            return {};
        }
        // POLLIN is always asked, so a reply or a close is noticed even before the request is
        // fully sent.
        pollfd own{connection.Get(),
                   static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
        // Serves this thread's windows while it waits; own.revents is read from the result.
        ThreadQueue::Current().PollOnce(deadline - now, &own);
        // Nothing to read yet: go round to send more or wait again.
        if ((own.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        for (;;) {
            const ssize_t got =
                ::recv(connection.Get(), buffer, std::min(reader.Wanted(), sizeof buffer), 0);
            FrameState state = FrameState::Incomplete;
            if (got > 0) {
                state = reader.Feed({buffer, static_cast<std::size_t>(got)});
            } else if (got == 0) {
                // Zero bytes means the peer closed; Finish decides whether what came forms a whole
                // frame.
                state = reader.Finish();
            } else if (errno == EINTR) {
                continue;
            } else if (errno != EAGAIN) {
                state = FrameState::Invalid;
            }
            if (state == FrameState::Complete) {
                return {reader.Frame().result, reader.Frame().data, true};
            }
            if (state == FrameState::Invalid) {
                return {};
            }
            // EAGAIN or a frame still incomplete: back to polling.
            break;
        }
    }
}

SendResult SendDirect(const WindowHandler& handler, WindowHandle target, std::uint32_t msg,
                      std::int64_t wParam, std::int64_t lParam, std::string_view payload) {
    auto reply = detail::CallHandler(handler, Message{target, msg, wParam, lParam, payload});
    // No reply from CallHandler, or data larger than kMaxFrameData, gives the empty result.
    if (!reply || reply->data.size() > kMaxFrameData) {
        return {};
    }
    return {reply->result, std::move(reply->data), true};
}

void Broadcast(std::uint32_t msg, std::int64_t wParam, std::int64_t lParam,
               std::string_view payload) {
    const auto dir = OpenRuntimeDirectory(false);
    if (!dir.Usable()) {
        return;
    }
    for (const auto& file : detail::ListEndpointFiles(dir.windows)) {
        // Windows of the calling thread are called directly; other live windows, including this
        // process's windows on other threads, go through their sockets.
        if (const auto handler = DirectHandler(file.handle)) {
            SendDirect(*handler, file.handle, msg, wParam, lParam, payload);
        } else if (!IsOwnStaleFile(dir.windows, file)) {
            // A dead receiver refuses the connection at once and costs no waiting.
            const auto deadline = Clock::now() + kBroadcastTimeoutPerReceiver;
            // Encoded per receiver, as the request carries the receiver's handle; replies are read
            // and dropped, and each receiver gets its own kBroadcastTimeoutPerReceiver.
            const std::string request = EncodeRequest(file.handle, msg, wParam, lParam, payload);
            UniqueFd connection;
            if (Connect(dir.windows, file, deadline, connection)) {
                Exchange(std::move(connection), request, deadline);
            }
        }
    }
}

}  // namespace

Window::Window(std::unique_ptr<Endpoint> endpoint) : endpoint_(std::move(endpoint)) {}

Window::~Window() {
    Registry& registry = Registry::Instance();
    bool registered = false;
    {
        const std::lock_guard lock(registry.mutex);
        const auto it = registry.windows.find(endpoint_->handle);
        // Only an entry that still points at this endpoint, in the process that created it, is
        // removed; after fork a child holds the parent's registry, and the pid check keeps it from
        // unlinking the parent's file.
        if (it != registry.windows.end() && it->second == endpoint_.get() &&
            registry.pid == ::getpid()) {
            registry.windows.erase(it);
            // The file goes before the listener closes, so no one sees it refuse.
            ::unlink((endpoint_->windowsDir + "/" + endpoint_->fileName).c_str());
            registered = true;
        }
    }
    // Only a registered endpoint is taken off its queue, and that happens after the registry lock
    // is released.
    if (registered) {
        endpoint_->queue->RemoveEndpoint(endpoint_.get());
    }
    // The listener closes in every case, after its file is gone.
    endpoint_->listener.Reset();
}

WindowHandle Window::Handle() const {
    return endpoint_->handle;
}

const std::string& Window::ClassName() const {
    return endpoint_->className;
}

CreateWindowResult CreateWindow(std::string_view className, WindowHandler handler) {
    CreateWindowResult result;
    // Checked before the runtime folder is touched, so a bad name fails without creating anything.
    if (!ValidClassName(className)) {
        result.error = WindowError::BadClassName;
        result.message = "invalid window class name \"" + std::string(className) + "\" (1.." +
                         std::to_string(kMaxClassNameLength) + " bytes, no '/' or zero byte)";
        return result;
    }
    const auto dir = OpenRuntimeDirectory(true);
    if (!dir.Usable()) {
        result.error = WindowError::RuntimeDirectoryRefused;
        result.message = dir.error;
        return result;
    }
    const pid_t pid = ::getpid();
    // The pid must fit the 24 bits above n: pid 0x1A2 gives handles 0x1A201 to 0x1A2FF.
    if (static_cast<std::uint64_t>(pid) > 0xFFFFFF) {
        result.error = WindowError::NoFreeHandle;
        result.message = "process id " + std::to_string(pid) + " does not fit a window handle";
        return result;
    }

    auto endpoint = std::make_unique<Endpoint>();
    endpoint->className = className;
    endpoint->windowsDir = dir.windows;
    endpoint->handler = std::make_shared<const WindowHandler>(std::move(handler));
    endpoint->queue = &ThreadQueue::Current();
    endpoint->pid = pid;

    Registry& registry = Registry::Instance();
    {
        const std::lock_guard lock(registry.mutex);
        // n counts up from 1 and wraps after 255, skipping numbers still in use.
        for (int tries = 0; tries < 255 && endpoint->handle == kNoWindow; ++tries) {
            const unsigned n = registry.nextNumber;
            registry.nextNumber = n % 255 + 1;
            const WindowHandle handle = (static_cast<WindowHandle>(pid) << 8) | n;
            // With pid 0xFF, n 0xFF gives 0xFFFF, HWND_BROADCAST, so that number is skipped.
            if (handle != HWND_BROADCAST && !registry.windows.contains(handle)) {
                endpoint->handle = handle;
            }
        }
        // All 255 numbers were tried and each was taken or was HWND_BROADCAST.
        if (endpoint->handle == kNoWindow) {
            result.error = WindowError::NoFreeHandle;
            result.message = "this process already has 255 windows";
            return result;
        }
        // Files with this handle belong to a dead process that had our pid.
        detail::RemoveEndpointFiles(dir.windows, endpoint->handle);
        endpoint->fileName = detail::EndpointFileName(endpoint->handle, className);
        // Binding under the registry lock means no other thread can pick the same handle before it
        // is recorded below.
        if (!detail::BindEndpoint(dir.windows, endpoint->fileName, endpoint->listener,
                                  result.message)) {
            result.error = WindowError::SystemError;
            return result;
        }
        registry.windows[endpoint->handle] = endpoint.get();
        // A remembered file name for this handle belongs to an earlier window and is dropped.
        registry.fileNames.erase(endpoint->handle);
    }
    // Added to the queue after the lock is released; from here on the returned Window owns the
    // endpoint.
    endpoint->queue->AddEndpoint(endpoint.get());
    result.window = CreateWindowAccess::Make(std::move(endpoint));
    return result;
}

SendResult SendMessage(WindowHandle target, std::uint32_t msg, std::int64_t wParam,
                       std::int64_t lParam, std::string_view payload) {
    // Oversized payloads, WM_COPYDATA payloads shorter than their dwData, and a missing target
    // fail without sending anything.
    if (payload.size() > kMaxFrameData ||
        (msg == WM_COPYDATA && payload.size() < kCopyDataHeaderSize) || target == kNoWindow) {
        return {};
    }
    if (target == HWND_BROADCAST) {
        Broadcast(msg, wParam, lParam, payload);
        // A broadcast reports no reply, even when receivers answered.
        return {};
    }
    if (const auto handler = DirectHandler(target)) {
        // The direct path never opens the runtime folder.
        return SendDirect(*handler, target, msg, wParam, lParam, payload);
    }
    const auto dir = OpenRuntimeDirectory(false);
    if (!dir.Usable()) {
        return {};
    }
    // A single deadline covers both connect attempts and the exchange.
    const auto deadline = Clock::now() + kSendTimeout;
    const std::string request = EncodeRequest(target, msg, wParam, lParam, payload);
    UniqueFd connection;
    auto file = LocateEndpoint(dir.windows, target, true);
    // If the remembered name cannot be connected, it is forgotten and the folder listed afresh; a
    // second failure forgets it again, and finding no file on relisting leaves file empty.
    if (file && !Connect(dir.windows, *file, deadline, connection)) {
        // A remembered name may be out of date: look once more.
        ForgetFileName(target);
        file = LocateEndpoint(dir.windows, target, false);
        if (file && !Connect(dir.windows, *file, deadline, connection)) {
            ForgetFileName(target);
            return {};
        }
    }
    if (!file) {
        return {};
    }
    // Exchange takes the connection and closes it when done.
    return Exchange(std::move(connection), request, deadline);
}

SendResult SendCopyData(WindowHandle target, std::uint64_t dwData, std::string_view bytes) {
    // Every WM_COPYDATA goes out with kCopyDataWParam; BuildCopyData adds the dwData header.
    return SendMessage(target, WM_COPYDATA, kCopyDataWParam, 0, BuildCopyData(dwData, bytes));
}

SendResult SendTextRecord(WindowHandle target, std::string_view text, std::uint64_t dwData) {
    return SendMessage(target, WM_COPYDATA, kCopyDataWParam, 0, BuildTextRecord(text, dwData));
}

std::vector<WindowInfo> EnumWindows() {
    std::vector<WindowInfo> windows;
    const auto dir = OpenRuntimeDirectory(false);
    if (!dir.Usable()) {
        return windows;
    }
    for (auto& file : detail::ListEndpointFiles(dir.windows)) {
        // Each file of another process costs one connect probe.
        if (IsLive(dir.windows, file)) {
            windows.push_back({file.handle, std::move(file.className),
                               static_cast<pid_t>(WindowProcessId(file.handle))});
        }
    }
    return windows;
}

WindowHandle FindWindow(std::string_view className) {
    const auto dir = OpenRuntimeDirectory(false);
    if (!dir.Usable()) {
        return kNoWindow;
    }
    // Uses the kept listing; the first live match in handle order wins.
    for (const auto& file : detail::ListEndpointFilesCached(dir.windows, dir.windowsStamp)) {
        if (file.className == className && IsLive(dir.windows, file)) {
            return file.handle;
        }
    }
    return kNoWindow;
}

bool IsWindow(WindowHandle handle) {
    if (handle == kNoWindow || handle == HWND_BROADCAST) {
        return false;
    }
    const auto dir = OpenRuntimeDirectory(false);
    if (!dir.Usable()) {
        return false;
    }
    if (IsOwnProcess(handle)) {
        // Own handles are answered from the registry, with no file or socket.
        return OwnWindowExists(handle);
    }
    // Lists the folder rather than trusting a remembered name, and remembers the file found.
    const auto file = LocateEndpoint(dir.windows, handle, false);
    return file && IsLive(dir.windows, *file);
}

bool ProcessOwnsWindow(pid_t pid) {
    const auto dir = OpenRuntimeDirectory(false);
    if (!dir.Usable() || pid <= 0) {
        return false;
    }
    for (const auto& file : detail::ListEndpointFiles(dir.windows)) {
        // Stops at the first live window of that pid.
        if (static_cast<pid_t>(WindowProcessId(file.handle)) == pid && IsLive(dir.windows, file)) {
            return true;
        }
    }
    return false;
}

std::string RuntimeDirectoryProblem() {
    return OpenRuntimeDirectory(false).error;
}

std::vector<PumpDescriptor> PumpDescriptors() {
    return ThreadQueue::Current().Descriptors();
}

std::optional<std::chrono::steady_clock::time_point> PumpDeadline() {
    return ThreadQueue::Current().Deadline();
}

int ServePending() {
    // A zero timeout serves what is ready without waiting.
    return ThreadQueue::Current().PollOnce(Clock::duration::zero(), nullptr);
}

int ProcessMessages(std::chrono::milliseconds timeout) {
    return ThreadQueue::Current().PollOnce(timeout, nullptr);
}

bool PumpObserved() {
    return ThreadQueue::Current().HasObserver();
}

// The queue is taken when constructed, so the destructor clears the observer of that same queue
// even on another thread.
PumpObserver::PumpObserver(std::function<void()> changed) : queue_(&ThreadQueue::Current()) {
    queue_->SetObserver(std::move(changed));
}

PumpObserver::~PumpObserver() {
    queue_->SetObserver(nullptr);
}

}  // namespace zelvaro::msg
