/*
 * Tests the message layer. Windows are made per class name, with handles that carry their process
 * id, and each window has an endpoint file in a private "windows" folder under the runtime
 * directory. The tests cover finding windows and sending to them: direct calls to a window of this
 * process, peer processes run through Peer, broadcast, timeouts, and raw socket clients (RawClient
 * with EncodeRequest and EncodeReply) that probe framing, stalls and the connection cap. They also
 * cover refusing unsafe runtime folders. The fixture's ScratchRuntime gives every test its own
 * runtime directory. Requests from outside the process are only served while ProcessMessages or
 * PumpUntil runs on the window's thread.
 */
#include "shared/msg/message_layer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <future>
#include <thread>

#include "shared/msg/wire_format.h"
#include "tests/shared/msg/msg_test_support.h"
#include "tests/shared/msg/test_messages.h"

namespace zelvaro::msg::test {
namespace {

using Clock = std::chrono::steady_clock;

// Keeps what a handler saw. WM_COPYDATA text records go into texts and are answered kHandled; a
// WM_COPYDATA that is not a text record is answered 0 without calling answer. Any other message
// goes to answer or, with no answer given, gets wParam + lParam.
struct Recorder {
    std::vector<Message> messages;
    std::vector<std::string> texts;
    WindowHandler Handler(std::function<MessageReply(const Message&)> answer = nullptr) {
        return [this, answer](const Message& m) -> MessageReply {
            messages.push_back(m);
            // Stored copies keep no payload; tests compare only the header fields.
            messages.back().payload = {};
            if (m.msg == WM_COPYDATA) {
                if (auto record = ParseTextRecord(m.payload)) {
                    texts.emplace_back(record->text);
                    return kHandled;
                }
                return 0;
            }
            // With the default answer, a request with wParam 1 and lParam 2 gets 3, which is why
            // the raw-client tests expect EncodeReply(3, "").
            return answer ? answer(m) : MessageReply(m.wParam + m.lParam);
        };
    }
};

// Fails the test with the layer's message when creation is refused and returns a null window, so
// callers still need ASSERT_TRUE before using it.
std::unique_ptr<Window> MakeWindow(std::string_view className, WindowHandler handler) {
    auto created = CreateWindow(className, std::move(handler));
    EXPECT_TRUE(created.window) << created.message;
    return std::move(created.window);
}

class MessageLayer : public testing::Test {
protected:
    // A window of class "Target" that answers wParam + lParam, reached by raw clients at
    // its endpoint path.
    struct RawTarget {
        Recorder recorder;
        std::unique_ptr<Window> window;
        WindowHandle h = kNoWindow;
        std::string path;
    };
    // ASSERT_TRUE in a void member only returns from it, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    void MakeRawTarget(RawTarget& target) const {
        target.window = MakeWindow("Target", target.recorder.Handler());
        ASSERT_TRUE(target.window);
        target.h = target.window->Handle();
        // The endpoint path is the windows folder plus EndpointFileName of handle and class, the
        // same name the window itself publishes.
        target.path = runtime_.Windows() + "/" + detail::EndpointFileName(target.h, "Target");
    }

    // A runtime directory of this test alone; windows and peers of other tests never show here.
    ScratchRuntime runtime_;
};

TEST_F(MessageLayer, WindowsGetHandlesOfTheirProcessAndEndpointsThatGoWithThem) {
    auto a = MakeWindow("Winamp v1.x", [](const Message&) { return 0; });
    auto b = MakeWindow("Winamp v1.x", [](const Message&) { return 0; });
    ASSERT_TRUE(a && b);
    EXPECT_EQ(WindowProcessId(a->Handle()), static_cast<std::uint32_t>(::getpid()));
    // The low byte numbers windows within the process and is never zero; the bits above it hold
    // the process id, as the wrap test checks.
    EXPECT_NE(a->Handle() & 0xFF, 0u);
    EXPECT_NE(a->Handle(), b->Handle());
    // Exactly one endpoint file per window.
    EXPECT_EQ(runtime_.FilesOf(a->Handle()),
              std::vector<std::string>{detail::EndpointFileName(a->Handle(), "Winamp v1.x")});

    struct stat st {};
    ASSERT_EQ(::stat(runtime_.Windows().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // With two windows of one class, the finder answers the lower handle.
    EXPECT_EQ(FindWindow("Winamp v1.x"), std::min(a->Handle(), b->Handle()));
    EXPECT_EQ(FindWindow("winamp v1.x"), kNoWindow);  // class names are exact
    EXPECT_TRUE(IsWindow(a->Handle()));
    EXPECT_TRUE(ProcessOwnsWindow(::getpid()));

    const WindowHandle gone = a->Handle();
    a.reset();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(runtime_.FilesOf(gone).empty());
    // After the reset, the class still finds b, so closing one window leaves the other's entry in
    // place.
    EXPECT_EQ(FindWindow("Winamp v1.x"), b->Handle());
}

// The finder keeps its last reading of the windows folder while the folder is
// unchanged; every window made or closed between two finds must still show.
TEST_F(MessageLayer, FindSeesEveryWindowMadeOrClosedSinceTheLastFind) {
    const auto handler = [](const Message&) { return 0; };
    // Changes in quick succession, as fast as the file system stamps them.
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Quick" + std::to_string(i);
        // Each find comes straight after a change to the folder, so a kept reading that missed the
        // change would show as a wrong answer here.
        EXPECT_EQ(FindWindow(name), kNoWindow);
        auto w = MakeWindow(name, handler);
        ASSERT_TRUE(w);
        EXPECT_EQ(FindWindow(name), w->Handle()) << i;
        const WindowHandle closed = w->Handle();
        w.reset();
        EXPECT_EQ(FindWindow(name), kNoWindow) << i;
        EXPECT_FALSE(IsWindow(closed));
    }
    // After a quiet spell (the reading is kept), a window of another process; then the
    // folder's modification time is set back, as a second change within one tick of a
    // coarse clock would leave it: the change time still tells.
    auto settled = MakeWindow("Settled", handler);
    ASSERT_TRUE(settled);
    // More than a second without changes, so the next find may keep its reading of the folder.
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(FindWindow("Settled"), settled->Handle());
    struct stat before {};
    ASSERT_EQ(::stat(runtime_.Windows().c_str(), &before), 0);
    // The window is made by another process, so no state inside this process can tell the finder
    // about it.
    Peer peer({"serve", "Later"});
    const WindowHandle later = peer.WaitReady();
    ASSERT_NE(later, kNoWindow);
    // Leaves the access time and puts the modification time back to its value before the peer's
    // window appeared; only the change time now differs from the kept reading.
    const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, runtime_.Windows().c_str(), times, 0), 0);
    EXPECT_EQ(FindWindow("Later"), later);
    EXPECT_EQ(FindWindow("Settled"), settled->Handle());
}

// The rule for keeping a reading, on stamps made up to show each case.
TEST(WindowFolderListing, IsKeptOnlyWhenALaterChangeMustShowInTheStamp) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    // A stamp in nanoseconds: a whole number of seconds plus a fraction, so the one-second
    // boundary falls inside a second.
    constexpr std::int64_t t = 1'700'000'000 * kSecond + 123'456'789;
    constexpr std::int64_t kExt4 = 0xEF53;
    constexpr std::int64_t kTmpfs = 0x01021994;
    constexpr std::int64_t kNfs = 0x6969;
    const struct {
        const char* what;
        std::int64_t changedNs;
        std::int64_t readNs;
        std::int64_t fileSystem;
        bool kept;
    } cases[] = {
        {"a second after the change", t, t + kSecond, kExt4, true},
        {"on tmpfs", t, t + 5 * kSecond, kTmpfs, true},
        {"within the second of the change", t, t + kSecond - 1, kExt4, false},
        {"read before the change (a clock set back)", t, t - kSecond, kExt4, false},
        {"a file system stamped by another machine's clock", t, t + 60 * kSecond, kNfs, false},
    };
    for (const auto& c : cases) {
        // Only the change and read stamps vary; the first two fields stay 1 and 2 in every case.
        EXPECT_EQ(detail::MayKeepListing({1, 2, c.changedNs, c.readNs}, c.fileSystem), c.kept)
            << c.what;
    }
}

// A find that could not read the folder (no file descriptor left) is not remembered.
TEST_F(MessageLayer, AFindThatCouldNotReadTheFolderIsNotKept) {
    auto held = MakeWindow("Held", [](const Message&) { return 0; });
    ASSERT_TRUE(held);
    // Without this wait the reading would not be kept anyway, and the test would prove nothing.
    std::this_thread::sleep_for(1100ms);  // quiet long enough for a reading to be kept
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // dup returns the lowest free descriptor number, which is closed again at once; only its
    // number is wanted.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = limit;
    // A soft limit equal to the lowest free number means any new descriptor would be at or above
    // the limit, so the finder cannot open the folder.
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const WindowHandle without = FindWindow("Held");
    ::setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(without, kNoWindow);
    // The same find succeeds once descriptors are free again, so the failed reading was not kept
    // as an empty folder.
    EXPECT_EQ(FindWindow("Held"), held->Handle());
}

TEST_F(MessageLayer, WindowNumbersWrapAndSkipWindowsStillAlive) {
    auto kept = MakeWindow("kept", [](const Message&) { return 0; });
    ASSERT_TRUE(kept);
    std::vector<WindowHandle> seen;
    // 300 windows are more than the low byte can number, so numbering must wrap; each churn window
    // closes at the end of its iteration and frees its number.
    for (int i = 0; i < 300; ++i) {
        auto w = MakeWindow("churn", [](const Message&) { return 0; });
        ASSERT_TRUE(w);
        seen.push_back(w->Handle());
    }
    // The wrap skips the number still held by kept.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), kept->Handle()), 0);
    for (WindowHandle h : seen) {
        EXPECT_EQ(h >> 8, static_cast<std::uint32_t>(::getpid()));
        EXPECT_NE(h & 0xFF, 0u);
        // No wrapped handle may collide with the broadcast handle.
        EXPECT_NE(h, HWND_BROADCAST);
    }
}

TEST_F(MessageLayer, BadClassNamesAreRefused) {
    // Refused: the empty name, a name with '/', a name with an embedded zero byte (the length 3
    // keeps it), and a name one longer than kMaxClassNameLength.
    for (const std::string& name : {std::string(), std::string("a/b"), std::string("a\0b", 3),
                                    std::string(kMaxClassNameLength + 1, 'x')}) {
        auto created = CreateWindow(name, [](const Message&) { return 0; });
        EXPECT_FALSE(created.window);
        EXPECT_EQ(created.error, WindowError::BadClassName);
    }
}

TEST_F(MessageLayer, SendToOwnWindowIsADirectCall) {
    Recorder recorder;
    auto w = MakeWindow("own", recorder.Handler([](const Message& m) -> MessageReply {
        // Answers wParam * lParam and echoes the payload after "x": 6 * 7 gives 42 and "yz" gives
        // "xyz".
        return {m.wParam * m.lParam, "x" + std::string(m.payload)};
    }));
    ASSERT_TRUE(w);
    // No pump runs: only a direct call can answer.
    const auto reply = SendMessage(w->Handle(), WM_USER + 7, 6, 7, "yz");
    EXPECT_TRUE(reply.answered);
    EXPECT_EQ(reply.result, 42);
    EXPECT_EQ(reply.data, "xyz");
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].window, w->Handle());
    EXPECT_EQ(recorder.messages[0].msg, WM_USER + 7u);

    EXPECT_EQ(SendTextRecord(w->Handle(), "Artist - Title").result, kHandled);
    EXPECT_EQ(recorder.texts, std::vector<std::string>{"Artist - Title"});
    // A WM_COPYDATA without its dwData never reaches the handler.
    EXPECT_FALSE(SendMessage(w->Handle(), WM_COPYDATA, 3, 0, "short").answered);
    // A payload one byte over kMaxFrameData gets result 0 and never reaches the handler, so only
    // two messages are recorded: WM_USER + 7 and the text record.
    EXPECT_EQ(SendMessage(w->Handle(), WM_USER, 0, 0, std::string(kMaxFrameData + 1, 'a')).result,
              0);
    EXPECT_EQ(recorder.messages.size(), 2u);
    // Sending to kNoWindow gives result 0.
    EXPECT_EQ(SendMessage(kNoWindow, WM_USER, 1, 1).result, 0);
}

TEST_F(MessageLayer, HandlerThatThrowsOrDestroysItsWindowAnswersSafely) {
    std::unique_ptr<Window> w;
    w = MakeWindow("fragile", [&w](const Message& m) -> MessageReply {
        if (m.msg == WM_USER) {
            throw std::runtime_error("boom");
        }
        w.reset();  // destroys the window whose handler this is
        return 5;
    });
    ASSERT_TRUE(w);
    const WindowHandle handle = w->Handle();
    // A handler that throws leaves the send unanswered instead of ending the process.
    EXPECT_FALSE(SendMessage(handle, WM_USER, 0, 0).answered);
    // The reply 5 still comes back although the handler destroyed its own window during the call.
    EXPECT_EQ(SendMessage(handle, WM_USER + 1, 0, 0).result, 5);
    EXPECT_FALSE(w);
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(MessageLayer, PeerAnswersWithResultAndData) {
    Peer peer({"serve", "Peer Class"});
    const WindowHandle handle = peer.WaitReady();
    ASSERT_NE(handle, kNoWindow);
    // The peer's handle carries the peer's process id, not this process's.
    EXPECT_EQ(WindowProcessId(handle), static_cast<std::uint32_t>(peer.Pid()));
    EXPECT_EQ(FindWindow("Peer Class"), handle);
    EXPECT_TRUE(IsWindow(handle));
    EXPECT_TRUE(ProcessOwnsWindow(peer.Pid()));
    const auto windows = EnumWindows();
    // This process has no window yet, so the peer's window is the only one listed.
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].handle, handle);
    EXPECT_EQ(windows[0].className, "Peer Class");
    EXPECT_EQ(windows[0].pid, peer.Pid());

    const auto echo = SendMessage(handle, kEcho, 40, 2);
    EXPECT_TRUE(echo.answered);
    EXPECT_EQ(echo.result, 42);
    EXPECT_EQ(echo.data, "");
    // -5 + 2 gives -3, so wParam and lParam travel as signed values.
    EXPECT_EQ(SendMessage(handle, kEcho, -5, 2).result, -3);

    const std::string big(200000, 'q');  // larger than one socket buffer
    // 200000 bytes each way are more than one socket buffer holds, so both the request and the
    // reply must be streamed in parts.
    const auto data = SendMessage(handle, kData, 0, 0, big);
    EXPECT_EQ(data.result, 1);
    EXPECT_EQ(data.data, "reply:" + big);

    EXPECT_EQ(SendTextRecord(handle, "Done").result, kHandled);
    // The peer prints each text record it gets as a "TEXT" line on its output.
    EXPECT_EQ(peer.ReadLine(), "TEXT Done");
    // A text record without a zero byte is refused by the peer's parser.
    EXPECT_EQ(SendCopyData(handle, kTextRecordTag, "no zero").result, 0);
}

TEST_F(MessageLayer, NestedSendIsServedWhileTheSenderWaits) {
    Recorder recorder;
    auto a = MakeWindow("A", recorder.Handler());
    Peer peer({"serve", "B"});
    const WindowHandle b = peer.WaitReady();
    ASSERT_TRUE(a && b != kNoWindow);
    // B's handler sends kEcho(4, 1) to A, A answers 5, then B answers 50.
    const auto reply = SendMessage(b, kCallBack, a->Handle(), 4);
    EXPECT_EQ(reply.result, 50);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].msg, kEcho);
    EXPECT_EQ(recorder.messages[0].window, a->Handle());
}

TEST_F(MessageLayer, BroadcastReachesEveryProcessAndTheSender) {
    Recorder recorder;
    std::vector<std::string> order;
    auto self = MakeWindow("Display", recorder.Handler([&](const Message& m) -> MessageReply {
        order.push_back("self");
        // Answers 99 to the discovery message, yet the broadcast still returns 0.
        return m.msg == DiscoveryMessage() ? 99 : 0;
    }));
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<Peer>(std::vector<std::string>{"serve", "Agent"}));
    }
    for (auto& peer : peers) {
        const WindowHandle h = peer->WaitReady();
        ASSERT_NE(h, kNoWindow);
        expected.push_back(std::to_string(h));
    }
    ASSERT_TRUE(self);
    // self's handle goes as wParam, the window to which each receiver answers with a text record
    // holding its own handle.
    const auto result = SendMessage(HWND_BROADCAST, DiscoveryMessage(), self->Handle(), 0x2A5C1001);
    EXPECT_EQ(result.result, 0);  // a broadcast's own result
    // Every peer answered from inside its handler, before the broadcast returned, in
    // handle order.
    std::sort(expected.begin(), expected.end(),
              [](const auto& x, const auto& y) { return std::stoul(x) < std::stoul(y); });
    EXPECT_EQ(recorder.texts, expected);
    // The sender's own window gets the broadcast once, through its handler, and sends no text of
    // its own.
    EXPECT_EQ(std::count(order.begin(), order.end(), "self"), 1);
}

TEST_F(MessageLayer, KilledPeerIsNoWindowAndBroadcastSkipsIt) {
    Peer live({"serve", "Agent"});
    Peer dead1({"serve", "Agent"});
    Peer dead2({"serve", "Agent"});
    const WindowHandle liveHandle = live.WaitReady();
    const WindowHandle dead1Handle = dead1.WaitReady();
    const WindowHandle dead2Handle = dead2.WaitReady();
    ASSERT_NE(liveHandle, kNoWindow);
    // SIGKILL gives the peers no chance to remove their endpoint files, so stale files stay
    // behind.
    dead1.Kill(SIGKILL);
    dead2.Kill(SIGKILL);
    EXPECT_FALSE(IsWindow(dead1Handle));
    // A send to a dead window gets result 0.
    EXPECT_EQ(SendMessage(dead1Handle, kEcho, 1, 1).result, 0);

    Recorder recorder;
    auto self = MakeWindow("Display", recorder.Handler());
    ASSERT_TRUE(self);
    const auto start = Clock::now();
    SendMessage(HWND_BROADCAST, DiscoveryMessage(), self->Handle(), 0);
    const auto took = Clock::now() - start;
    EXPECT_EQ(recorder.texts, std::vector<std::string>{std::to_string(liveHandle)});
    // Waiting out the limit for each dead receiver would take at least 2 s.
    EXPECT_LT(took, 1500ms);
    // Their stale endpoint files were removed on the way.
    EXPECT_TRUE(runtime_.FilesOf(dead1Handle).empty());
    EXPECT_TRUE(runtime_.FilesOf(dead2Handle).empty());
    EXPECT_FALSE(ProcessOwnsWindow(static_cast<pid_t>(WindowProcessId(dead2Handle))));
}

TEST_F(MessageLayer, EndpointsGoWhenAProcessExitsNormally) {
    Peer peer({"exit-with", "Leaver"});
    const WindowHandle handle = peer.WaitReady();
    ASSERT_NE(handle, kNoWindow);
    // After a normal exit with status 0, the peer's endpoint files are gone without any help from
    // this process.
    EXPECT_EQ(peer.Wait(), 0);
    EXPECT_TRUE(runtime_.FilesOf(handle).empty());
}

TEST_F(MessageLayer, SlowReceiverTimesOutWhileTheSenderKeepsServing) {
    Recorder recorder;
    auto self = MakeWindow("Display", recorder.Handler());
    Peer sleeper({"serve", "Sleeper"});
    const WindowHandle sleepy = sleeper.WaitReady();
    ASSERT_TRUE(self && sleepy != kNoWindow);
    // Another process sends to us a second into our wait.
    Peer other(
        {"send-after", "1000", std::to_string(self->Handle()), std::to_string(kEcho), "20", "22"});

    const auto start = Clock::now();
    // The sleeper would sleep 10 s; the send gives up first, somewhere between 4.5 s and 9 s.
    const auto reply = SendMessage(sleepy, kSleep, 0, 10000);
    const auto took = Clock::now() - start;
    EXPECT_FALSE(reply.answered);
    EXPECT_EQ(reply.result, 0);
    EXPECT_GT(took, 4500ms);
    EXPECT_LT(took, 9000ms);
    ASSERT_EQ(recorder.messages.size(), 1u);  // served during the wait
    EXPECT_EQ(recorder.messages[0].msg, kEcho);
    // The other process got our 42, so this thread answered it in the middle of its own wait.
    EXPECT_EQ(other.ReadLine(), "RESULT 42");
}

// Frames a receiver must close without a reply, each followed by proof that it is healthy.
TEST_F(MessageLayer, MalformedFramesAreClosedWithoutReply) {
    RawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeRawTarget(target));
    const WindowHandle h = target.h;
    const std::string& path = target.path;
    const Recorder& recorder = target.recorder;
    // Only the first byte is changed to 'X'; the rest of the frame stays well formed.
    std::string wrongMagic = EncodeRequest(h, WM_USER, 1, 2, "");
    wrongMagic[0] = 'X';
    std::string oversized = EncodeRequest(h, WM_USER, 1, 2, "");
    oversized[28] = 0x01;  // n = 1 MiB + 1
    oversized[29] = 0x00;
    oversized[30] = 0x10;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong magic", wrongMagic},
        {"wrong target", EncodeRequest(h + 1, WM_USER, 1, 2, "")},
        {"broadcast target", EncodeRequest(HWND_BROADCAST, WM_USER, 1, 2, "")},
        {"payload over 1 MiB", oversized},
        {"ends before n bytes", EncodeRequest(h, WM_USER, 1, 2, "abcdef").substr(0, 36)},
        {"copy data without dwData", EncodeRequest(h, WM_COPYDATA, 3, 0, "1234567")},
        {"header cut short", EncodeRequest(h, WM_USER, 1, 2, "").substr(0, 20)},
        {"nothing at all", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(path);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.Send(c.bytes));
        // Closing the sending side lets the receiver see the end of the cut frames instead of
        // waiting for more bytes.
        client.EndSending();
        EXPECT_TRUE(PumpUntil([&] { return client.Closed(); }));
        EXPECT_EQ(client.Received(), "");

        // After each bad frame, a good request on a new connection must still be answered 3.
        RawClient good(path);
        good.Send(EncodeRequest(h, WM_USER, 1, 2, ""));
        EXPECT_TRUE(PumpUntil([&] { return good.Closed(); }));
        EXPECT_EQ(good.Received(), EncodeReply(3, ""));
    }
    // Only the good requests reached the handler, one per case.
    EXPECT_EQ(recorder.messages.size(), std::size(cases));
}

TEST_F(MessageLayer, OnlyRequestsStillOnTheirWayAreWatched) {
    RawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeRawTarget(target));
    const std::string frame = EncodeRequest(target.h, WM_USER, 1, 2, "payload");
    // The descriptors the event loop watches with no request in progress, the window's listener
    // among them.
    const std::vector<PumpDescriptor> listeners = PumpDescriptors();
    std::vector<std::vector<PumpDescriptor>> announced;
    // Records the watched set each time the event loop announces it.
    const PumpObserver observer([&] { announced.push_back(PumpDescriptors()); });

    // Whole on arrival: served without the event loop ever watching the connection.
    RawClient whole(target.path);
    ASSERT_TRUE(whole.Send(frame));
    EXPECT_TRUE(PumpUntil([&] { return whole.Closed(); }));
    EXPECT_EQ(whole.Received(), EncodeReply(3, ""));
    // The complete frame was read at accept and answered, so no announcement ever added its
    // connection.
    for (const auto& descriptors : announced) {
        EXPECT_EQ(descriptors, listeners);
    }

    // In two parts: watched until the rest comes.
    announced.clear();
    RawClient split(target.path);
    ASSERT_TRUE(split.Send(frame.substr(0, 10)));
    // Only 10 bytes came, so the connection waits and the event loop watches it.
    ProcessMessages(20ms);
    ASSERT_FALSE(announced.empty());
    // One more descriptor than the listeners: the connection that waits for its rest.
    EXPECT_EQ(announced.back().size(), listeners.size() + 1);
    ASSERT_TRUE(split.Send(frame.substr(10)));
    EXPECT_TRUE(PumpUntil([&] { return split.Closed(); }));
    EXPECT_EQ(split.Received(), EncodeReply(3, ""));
    // Once answered, the connection leaves the watched set again.
    EXPECT_EQ(PumpDescriptors(), listeners);
    EXPECT_EQ(target.recorder.messages.size(), 2u);
}

TEST_F(MessageLayer, StalledConnectionsNeverDelayAnotherSender) {
    RawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeRawTarget(target));
    const WindowHandle h = target.h;
    const std::string& path = target.path;
    const Recorder& recorder = target.recorder;
    const std::string frame = EncodeRequest(h, WM_USER, 1, 2, "payload");

    RawClient half(path);
    // Half a frame and a connection that sends nothing, both left open.
    half.Send(frame.substr(0, frame.size() / 2));
    RawClient silent(path);  // an IsWindow-style probe that never closes
    ProcessMessages(10ms);

    const auto start = Clock::now();
    RawClient good(path);
    good.Send(frame);
    EXPECT_TRUE(PumpUntil([&] { return good.Closed(); }));
    EXPECT_EQ(good.Received(), EncodeReply(3, ""));
    // The good request was answered well within the one-second limit of the stalled connections.
    EXPECT_LT(Clock::now() - start, 900ms);  // did not wait for the stalled ones
    EXPECT_FALSE(half.Closed());

    // The stalled connections are dropped once their second has passed.
    EXPECT_TRUE(PumpUntil([&] { return half.Closed() && silent.Closed(); }, 3000ms));
    EXPECT_EQ(half.Received(), "");
    EXPECT_EQ(silent.Received(), "");
    // The stalled ones close without a reply only after their second has passed.
    EXPECT_GE(Clock::now() - start, 900ms);
    EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST_F(MessageLayer, AFrameCompletedWhileAnotherHandlerRanIsServed) {
    int calls = 0;
    const auto window = MakeWindow("Target", [&](const Message& m) -> MessageReply {
        ++calls;
        if (m.msg == WM_USER + 1) {
            std::this_thread::sleep_for(1500ms);  // longer than a frame may take
        }
        return m.wParam + m.lParam;
    });
    ASSERT_TRUE(window);
    const WindowHandle h = window->Handle();
    const std::string path = runtime_.Windows() + "/" + detail::EndpointFileName(h, "Target");
    const std::string frame = EncodeRequest(h, WM_USER, 1, 2, "");

    RawClient split(path);
    split.Send(frame.substr(0, 10));
    // Accepts the split connection, which starts its one-second limit.
    ProcessMessages(0ms);  // accepted, and its second starts
    RawClient slow(path);
    // The handler for WM_USER + 1 sleeps 1.5 s, past the split connection's limit.
    slow.Send(EncodeRequest(h, WM_USER + 1, 0, 0, ""));
    // The rest comes well within the second, while the slow handler runs.
    std::thread rest([&] {
        std::this_thread::sleep_for(300ms);
        split.Send(frame.substr(10));
    });
    // The slow request runs inside this pump, and the rest of the split frame arrives after 300 ms
    // during that sleep.
    ProcessMessages(100ms);
    rest.join();
    EXPECT_TRUE(PumpUntil([&] { return split.Closed() && slow.Closed(); }));
    EXPECT_EQ(split.Received(), EncodeReply(3, ""));
    // Both requests reached the handler: a frame that was completed in time is served, even though
    // its limit had passed by the time the handler returned.
    EXPECT_EQ(calls, 2);
}

TEST_F(MessageLayer, ConnectionsBeyondTheCapAreClosedAtOnceAndTheWindowServesAgainAfter) {
    RawTarget target;
    ASSERT_NO_FATAL_FAILURE(MakeRawTarget(target));
    const WindowHandle h = target.h;
    const std::string& path = target.path;
    const Recorder& recorder = target.recorder;
    const std::string frame = EncodeRequest(h, WM_USER, 1, 2, "");

    // A process that holds every connection it may, each with half a frame.
    std::vector<std::unique_ptr<RawClient>> stalled;
    // Each stalled client is accepted by the pump before the next one connects, so all
    // kMaxConnectionsPerWindow slots are taken.
    for (std::size_t i = 0; i < kMaxConnectionsPerWindow; ++i) {
        stalled.push_back(std::make_unique<RawClient>(path));
        ASSERT_TRUE(stalled.back()->Connected());
        stalled.back()->Send(frame.substr(0, 10));
        ProcessMessages(0ms);
    }
    RawClient extra(path);
    ASSERT_TRUE(extra.Connected());
    extra.Send(frame);
    // The extra connection closes within 500 ms, well before the stall limit, so the cap closed it
    // and not the timer.
    EXPECT_TRUE(PumpUntil([&] { return extra.Closed(); }, 500ms));
    EXPECT_EQ(extra.Received(), "") << "one connection past the cap was served";
    for (const auto& client : stalled) {
        EXPECT_FALSE(client->Closed());
    }

    // Once they end, senders are served again.
    stalled.clear();
    RawClient good(path);
    good.Send(frame);
    EXPECT_TRUE(PumpUntil([&] { return good.Closed(); }));
    EXPECT_EQ(good.Received(), EncodeReply(3, ""));
    // The good request is the only one that reached the handler.
    EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST_F(MessageLayer, ConnectionFromAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        // Only root can become another user and connect to that user's endpoint.
        GTEST_SKIP() << "needs root to run a peer as another user";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The receiver runs as nobody in a runtime directory of its own; we connect as root.
    ASSERT_EQ(::chmod(runtime_.Scratch().c_str(), 0711), 0);
    const std::string theirs = runtime_.Scratch() + "/nobody";
    ASSERT_EQ(::mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(::chown(theirs.c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    int ready[2];
    int calls[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(calls), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(calls[0]);
        // The child drops to nobody and exits with a code of its own if it cannot.
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            ::_exit(3);
        }
        ::setenv("ZELVARO_RUNTIME_DIR", (theirs + "/runtime").c_str(), 1);
        auto created = CreateWindow("Theirs", [&](const Message&) -> MessageReply {
            (void)!::write(calls[1], "c", 1);
            return 1;
        });
        if (!created.window) {
            ::_exit(4);
        }
        const WindowHandle handle = created.window->Handle();
        (void)!::write(ready[1], &handle, sizeof handle);
        for (;;) {
            // The child serves forever until the parent kills it.
            ProcessMessages(1000ms);
        }
    }
    ::close(ready[1]);
    ::close(calls[1]);
    UniqueFd readyEnd(ready[0]);
    UniqueFd callsEnd(calls[0]);
    WindowHandle handle = kNoWindow;
    // Blocks until the child's window exists.
    ASSERT_EQ(::read(readyEnd.Get(), &handle, sizeof handle), static_cast<ssize_t>(sizeof handle));
    const std::string path =
        theirs + "/runtime/windows/" + detail::EndpointFileName(handle, "Theirs");
    RawClient client(path);
    ASSERT_TRUE(client.Connected());
    client.Send(EncodeRequest(handle, WM_USER, 1, 2, ""));
    const auto start = Clock::now();
    // This process does not pump; the child alone serves, so the loop only waits for the close.
    while (!client.Closed() && Clock::now() - start < 5s) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(client.Closed());
    EXPECT_EQ(client.Received(), "");
    pollfd p{callsEnd.Get(), POLLIN, 0};
    // A poll timeout (0) means no byte came, so nobody's handler never ran for root's request.
    EXPECT_EQ(::poll(&p, 1, 100), 0) << "the handler ran for another user";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(MessageLayer, RefusedRuntimeDirectoryMeansNoWindowsAndNoSends) {
    auto w = MakeWindow("Before", [](const Message&) { return 1; });
    ASSERT_TRUE(w);
    Peer peer({"serve", "Peer"});
    const WindowHandle peerHandle = peer.WaitReady();
    ASSERT_NE(peerHandle, kNoWindow);
    // Before any folder is spoiled, the peer answers 1 + 1.
    ASSERT_EQ(SendMessage(peerHandle, kEcho, 1, 1).result, 2);

    struct Case {
        const char* name;
        std::string folder;
        bool wrongOwner;
    };
    std::vector<Case> cases = {{"root open to others", runtime_.Runtime(), false},
                               {"windows open to group", runtime_.Windows(), false}};
    if (::geteuid() == 0) {
        // Only root can give the folders to another uid.
        cases.push_back({"root of another user", runtime_.Runtime(), true});
        cases.push_back({"windows of another user", runtime_.Windows(), true});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.wrongOwner) {
            ASSERT_EQ(::chown(c.folder.c_str(), 65534, 65534), 0);
        } else {
            // 0750 opens the windows folder to its group, and 0705 opens the runtime root to
            // others.
            ASSERT_EQ(::chmod(c.folder.c_str(), c.folder == runtime_.Windows() ? 0750 : 0705), 0);
        }
        auto created = CreateWindow("After", [](const Message&) { return 1; });
        EXPECT_FALSE(created.window);
        EXPECT_EQ(created.error, WindowError::RuntimeDirectoryRefused);
        // The refusal message names the folder at fault.
        EXPECT_NE(created.message.find(c.folder), std::string::npos) << created.message;
        EXPECT_FALSE(RuntimeDirectoryProblem().empty());
        EXPECT_EQ(FindWindow("Peer"), kNoWindow);
        EXPECT_FALSE(IsWindow(peerHandle));
        EXPECT_TRUE(EnumWindows().empty());
        // While the folder is refused, finds, lists and sends to the peer all give nothing.
        EXPECT_EQ(SendMessage(peerHandle, kEcho, 1, 1).result, 0);
        // Restore.
        ASSERT_EQ(::chown(c.folder.c_str(), ::geteuid(), ::getegid()), 0);
        ASSERT_EQ(::chmod(c.folder.c_str(), 0700), 0);
        // With owner and mode restored, sends work again, so the refusal does not outlast the
        // problem.
        EXPECT_EQ(SendMessage(peerHandle, kEcho, 1, 1).result, 2);
    }
}

TEST_F(MessageLayer, RuntimeFoldersThatAreSymbolicLinksAreRefused) {
    // Private folders of our own, reached through links another user could have planted.
    const std::string real = runtime_.Scratch() + "/real";
    const std::string otherWindows = runtime_.Scratch() + "/other-windows";
    for (const std::string& folder : {real, real + "/windows", otherWindows}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder;
    }
    const std::string linkedRoot = runtime_.Scratch() + "/linked-root";
    // The runtime root itself is a link to a real private folder.
    ASSERT_EQ(::symlink(real.c_str(), linkedRoot.c_str()), 0);
    const std::string linkedWindowsRoot = runtime_.Scratch() + "/root-with-linked-windows";
    ASSERT_EQ(::mkdir(linkedWindowsRoot.c_str(), 0700), 0);
    // Here the root is a real folder, but its windows folder is a link.
    ASSERT_EQ(::symlink(otherWindows.c_str(), (linkedWindowsRoot + "/windows").c_str()), 0);

    const struct {
        const char* name;
        std::string runtime;
        std::string link;
    } cases[] = {
        {"runtime folder", linkedRoot, linkedRoot},
        {"windows folder", linkedWindowsRoot, linkedWindowsRoot + "/windows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("ZELVARO_RUNTIME_DIR", c.runtime.c_str(), 1);
        auto created = CreateWindow("Linked", [](const Message&) { return 1; });
        EXPECT_FALSE(created.window);
        EXPECT_EQ(created.error, WindowError::RuntimeDirectoryRefused);
        // The message names the link and says it is a symbolic link.
        EXPECT_NE(created.message.find(c.link + " is a symbolic link"), std::string::npos)
            << created.message;
        EXPECT_EQ(RuntimeDirectoryProblem(), created.message);
    }
    // Nothing was created through the links.
    EXPECT_TRUE(std::filesystem::is_empty(real + "/windows"));
    EXPECT_TRUE(std::filesystem::is_empty(otherWindows));
}

TEST_F(MessageLayer, MissingFoldersAreCreatedPrivate) {
    const std::string deep = runtime_.Scratch() + "/a/b/c";
    ::setenv("ZELVARO_RUNTIME_DIR", deep.c_str(), 1);
    auto w = MakeWindow("Deep", [](const Message&) { return 0; });
    ASSERT_TRUE(w);
    // The intermediate folder, the runtime root and its windows folder were all created with mode
    // 0700.
    for (const std::string& folder : {runtime_.Scratch() + "/a", deep, deep + "/windows"}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(FindWindow("Deep"), w->Handle());
}

TEST_F(MessageLayer, WindowOfAnotherThreadIsServedByThatThread) {
    std::promise<WindowHandle> created;
    std::atomic<bool> stop{false};
    std::thread::id handlerThread;
    std::thread::id ownerThread;
    std::thread owner([&] {
        ownerThread = std::this_thread::get_id();
        // This window belongs to the owner thread, which runs the pump.
        auto w = MakeWindow("Worker", [&](const Message& m) -> MessageReply {
            handlerThread = std::this_thread::get_id();
            return m.wParam;
        });
        created.set_value(w ? w->Handle() : kNoWindow);
        while (!stop) {
            ProcessMessages(20ms);
        }
    });
    const WindowHandle handle = created.get_future().get();
    // The send comes from the main thread, which does not pump; the answer can come only from the
    // owner thread's pump.
    EXPECT_EQ(SendMessage(handle, WM_USER, 17, 0).result, 17);
    stop = true;
    owner.join();
    // The handler ran on the owner thread and not on the sender's thread.
    EXPECT_EQ(handlerThread, ownerThread);
    EXPECT_NE(handlerThread, std::this_thread::get_id());
    // The window was destroyed when the owner thread's lambda ended, so its handle is gone.
    EXPECT_FALSE(IsWindow(handle));
}

}  // namespace
}  // namespace zelvaro::msg::test
