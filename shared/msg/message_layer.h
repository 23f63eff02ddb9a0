#pragma once
// The message layer: windows that receive numbered messages, and synchronous sends to
// them from this process or any other process of the same user. It stands where window
// messages stand on other desktops: FindWindow, IsWindow, SendMessage, HWND_BROADCAST,
// registered messages and WM_COPYDATA. docs/protocol.md describes the wire protocol.
//
// Threading contract
// - A Window belongs to the thread that created it and must be destroyed on that
//   thread. Its handler runs only on that thread, and only while the thread is inside
//   one of the calls below: ServePending / ProcessMessages (or the Qt adapter, which
//   calls ServePending from the GUI thread's event loop), or a send that is waiting for
//   its reply.
// - A send (SendMessage, SendCopyData, SendTextRecord, broadcasts) may be made from any
//   thread. It blocks until the receiver answers or the time limit passes; while it
//   waits it serves requests arriving at the calling thread's own windows (nested
//   sends: A sends to B, B's handler sends back to A, A answers, then B answers), and
//   nothing else. A send to a window of the calling thread is a direct call of its
//   handler.
// - Handlers may send (also to the window that is waiting), create and destroy windows
//   (their own included) and run nested event loops; they must tolerate being entered
//   again while their own thread waits inside a send.
// - FindWindow, IsWindow, EnumWindows and ProcessOwnsWindow may be called from any
//   thread. The pump functions act on the calling thread's windows.
//
// Failures never throw: a send that times out (5 s, or 1 s per receiver of a
// broadcast), is refused, or whose receiver has gone, gives result 0.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/msg/copy_data.h"
#include "shared/msg/message_constants.h"

namespace zelvaro::msg {

inline constexpr std::chrono::milliseconds kSendTimeout{5000};
inline constexpr std::chrono::milliseconds kBroadcastTimeoutPerReceiver{1000};
// A receiver waits this long for a whole request frame (and for its reply to drain).
inline constexpr std::chrono::milliseconds kFrameTimeout{1000};
// Connections a window holds at once (requests arriving, replies draining). One more is
// closed as soon as it is accepted, so its sender gets 0: a process that opens
// connections and sends nothing cannot make a window use up the process's descriptors.
inline constexpr std::size_t kMaxConnectionsPerWindow = 64;
// Longest class name in bytes; names must not be empty or contain '/' or a zero byte.
inline constexpr std::size_t kMaxClassNameLength = 64;

// One message as a handler sees it.
struct Message {
    WindowHandle window = kNoWindow;  // the receiving window
    std::uint32_t msg = 0;
    std::int64_t wParam = 0;
    std::int64_t lParam = 0;
    std::string_view payload;  // valid during the call; WM_COPYDATA: see copy_data.h
};

// A handler's answer: the result, and data for the few messages that answer with a
// string (no zero byte). Data longer than 1 MiB is not delivered (the sender gets 0).
struct MessageReply {
    MessageReply() = default;
    MessageReply(std::int64_t result, std::string data = {})  // NOLINT: "return 0;" reads well
        : result(result), data(std::move(data)) {}
    std::int64_t result = 0;
    std::string data;
};

using WindowHandler = std::function<MessageReply(const Message&)>;

namespace detail {
struct Endpoint;
class ThreadQueue;
}  // namespace detail

// A window: a handle, a class name and a handler, reachable by other processes through
// its endpoint in the runtime directory until the Window is destroyed (endpoints of
// windows still alive are also removed when the process exits normally).
class Window {
public:
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    [[nodiscard]] WindowHandle Handle() const;
    [[nodiscard]] const std::string& ClassName() const;

private:
    friend struct CreateWindowAccess;
    explicit Window(std::unique_ptr<detail::Endpoint> endpoint);
    std::unique_ptr<detail::Endpoint> endpoint_;
};

enum class WindowError {
    None,
    BadClassName,             // empty, too long, or holds '/' or a zero byte
    RuntimeDirectoryRefused,  // wrong owner or mode, or cannot be created
    NoFreeHandle,             // this process already has 255 windows, or its pid is too large
    SystemError,              // a socket call failed
};

struct CreateWindowResult {
    std::unique_ptr<Window> window;  // null on error
    WindowError error = WindowError::None;
    std::string message;  // a readable reason on error
};

// Creates a window owned by the calling thread.
[[nodiscard]] CreateWindowResult CreateWindow(std::string_view className, WindowHandler handler);

// What a send got back. `answered` tells a real answer from a refusal or time-out
// (both of which give result 0 and no data), for diagnostics.
struct SendResult {
    std::int64_t result = 0;
    std::string data;
    bool answered = false;
};

// Sends a message and waits for the answer. `target` may be HWND_BROADCAST: the message
// then goes to every live window, this process's included, one after another in handle
// order, and the broadcast's own result is 0. Payloads over 1 MiB, and WM_COPYDATA
// payloads shorter than their dwData, are refused (result 0) without being sent.
SendResult SendMessage(WindowHandle target, std::uint32_t msg, std::int64_t wParam,
                       std::int64_t lParam, std::string_view payload = {});
// WM_COPYDATA with wParam 3 and the given dwData and bytes.
SendResult SendCopyData(WindowHandle target, std::uint64_t dwData, std::string_view bytes);
// A text record: WM_COPYDATA, wParam 3, dwData (16 by default), the text and a zero byte.
SendResult SendTextRecord(WindowHandle target, std::string_view text,
                          std::uint64_t dwData = kTextRecordTag);

struct WindowInfo {
    WindowHandle handle = kNoWindow;
    std::string className;
    pid_t pid = 0;
};

// Every live window, in handle order. Endpoint files of dead processes found on the way
// are removed.
[[nodiscard]] std::vector<WindowInfo> EnumWindows();
// The live window of this class (compared exactly) with the lowest handle; 0 if none.
[[nodiscard]] WindowHandle FindWindow(std::string_view className);
// True when the window's endpoint exists and accepts connections.
[[nodiscard]] bool IsWindow(WindowHandle handle);
// True when process `pid` owns at least one live window (a started program is ready).
[[nodiscard]] bool ProcessOwnsWindow(pid_t pid);

// Why the runtime directory cannot be used right now; empty when it can.
[[nodiscard]] std::string RuntimeDirectoryProblem();

// ---- Pump: how a thread's event loop serves its windows -------------------------------
//
// A thread that owns windows watches PumpDescriptors() (for reading, or writing where
// `write` is set) and calls ServePending() when any is ready, and also at PumpDeadline()
// so that connections that stall are dropped on time. A PumpObserver hears whenever the
// set or the deadline changes. Plain programs can simply call ProcessMessages in a loop.

struct PumpDescriptor {
    int fd = -1;
    bool write = false;
    friend bool operator==(const PumpDescriptor&, const PumpDescriptor&) = default;
};

[[nodiscard]] std::vector<PumpDescriptor> PumpDescriptors();
[[nodiscard]] std::optional<std::chrono::steady_clock::time_point> PumpDeadline();
// Serves whatever is ready now without waiting; returns the number of handler calls.
int ServePending();
// Waits up to `timeout` until something is ready, serves it; returns the handler calls.
int ProcessMessages(std::chrono::milliseconds timeout);

// While it lives, `changed` is called (on this thread) whenever this thread's
// descriptors or deadline change. One observer per thread.
// True while the calling thread has a PumpObserver (an event loop already serves its
// windows), so that a library loaded into a program with its own pump adds none.
[[nodiscard]] bool PumpObserved();

class PumpObserver {
public:
    explicit PumpObserver(std::function<void()> changed);
    ~PumpObserver();
    PumpObserver(const PumpObserver&) = delete;
    PumpObserver& operator=(const PumpObserver&) = delete;

private:
    detail::ThreadQueue* queue_;
};

}  // namespace zelvaro::msg
