/*
 * Runs the message layer through Qt's event loop, with QtMessagePump watching descriptors in place
 * of ProcessMessages. Handlers are checked to run on the GUI thread, including a nested send whose
 * receiver calls back into this process while it waits. A stalled connection must be dropped by
 * the pump's timer and unwatched, and destroying a window unwatches its listener. PumpObserved
 * reports whether such a pump currently serves the thread.
 */
#include "shared/qt/qt_message_pump.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "shared/msg/wire_format.h"
#include "tests/shared/msg/msg_test_support.h"
#include "tests/shared/msg/test_messages.h"

namespace zelvaro::msg::test {
namespace {

// Runs Qt's event loop (never the layer's own pump) until `done` or the limit.
template <typename Predicate>
bool RunQtUntil(Predicate done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        // Blocks for events but wakes at least every 10 ms to recheck the condition and the limit.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

class QtMessagePumpTest : public testing::Test {
protected:
    // Declared first so the runtime directory is set before the pump starts and removed only after
    // it is gone.
    ScratchRuntime runtime_;
    QtMessagePump pump_;
};

TEST_F(QtMessagePumpTest, HandlersRunOnTheGuiThreadFromTheEventLoop) {
    int calls = 0;
    QThread* handlerThread = nullptr;
    auto created = CreateWindow("Qt Window", [&](const Message& m) -> MessageReply {
        ++calls;
        handlerThread = QThread::currentThread();
        return m.wParam + m.lParam;
    });
    ASSERT_TRUE(created.window);
    const WindowHandle self = created.window->Handle();
    EXPECT_EQ(pump_.WatchedDescriptors(), 1u);

    // The peer sends kEcho at once with 20 and 22, so the handler answers 42.
    Peer sender({"send-after", "0", std::to_string(self), std::to_string(kEcho), "20", "22"});
    ASSERT_TRUE(RunQtUntil([&] { return calls == 1; }));
    EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(sender.ReadLine(), "RESULT 42");

    // Nested: from a handler run by Qt, a send whose receiver calls back into us.
    Peer b({"serve", "B"});
    // Trigger's handler sends kCallBack(self, 4) to B; B sends kEcho(4, 1) to self, whose handler
    // answers 5 and raises calls to 2, and B answers 5 × 10 = 50.
    const WindowHandle bHandle = b.WaitReady();
    ASSERT_NE(bHandle, kNoWindow);
    std::int64_t nested = 0;
    auto trigger = CreateWindow("Trigger", [&](const Message&) -> MessageReply {
        nested = SendMessage(bHandle, kCallBack, self, 4).result;
        return 1;
    });
    ASSERT_TRUE(trigger.window);
    Peer poke({"send-after", "0", std::to_string(trigger.window->Handle()), std::to_string(WM_USER),
               "0", "0"});
    ASSERT_TRUE(RunQtUntil([&] { return nested != 0; }));
    EXPECT_EQ(nested, 50);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(poke.ReadLine(), "RESULT 1");
}

TEST_F(QtMessagePumpTest, StalledConnectionIsDroppedByTheTimerAndUnwatched) {
    int calls = 0;
    auto created = CreateWindow("Qt Window", [&](const Message&) -> MessageReply {
        ++calls;
        return 9;
    });
    ASSERT_TRUE(created.window);
    const WindowHandle h = created.window->Handle();
    const std::string path = runtime_.Windows() + "/" + detail::EndpointFileName(h, "Qt Window");
    const std::string frame = EncodeRequest(h, WM_USER, 0, 0, "");

    // half sends only 10 header bytes and stalls; good sends a whole frame and is answered and
    // closed while half is still open.
    RawClient half(path);
    half.Send(frame.substr(0, 10));
    RawClient good(path);
    good.Send(frame);
    ASSERT_TRUE(RunQtUntil([&] { return good.Closed(); }));
    EXPECT_EQ(good.Received(), EncodeReply(9, ""));
    EXPECT_EQ(pump_.WatchedDescriptors(), 2u);  // the listener and the stalled connection

    // Only the pump's timer can end the stalled connection; it is closed with no reply and its
    // handler never runs.
    ASSERT_TRUE(RunQtUntil([&] { return half.Closed(); }, 3000));
    EXPECT_EQ(half.Received(), "");
    EXPECT_EQ(pump_.WatchedDescriptors(), 1u);
    EXPECT_EQ(calls, 1);

    // Destroying the window removes its listener from the pump too.
    created.window.reset();
    EXPECT_EQ(pump_.WatchedDescriptors(), 0u);
}

}  // namespace
}  // namespace zelvaro::msg::test

int main(int argc, char** argv) {
    // Built before any test, since QtMessagePump and RunQtUntil need the application object.
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace zelvaro::msg::test {
namespace {

// A library loaded into a program that already serves its windows from Qt adds no
// second pump: it asks first.
TEST(PumpObservedTest, TellsWhetherTheThreadIsServed) {
    // True only while a QtMessagePump exists on this thread; destroying it clears the flag again.
    EXPECT_FALSE(PumpObserved());
    {
        QtMessagePump pump;
        EXPECT_TRUE(PumpObserved());
    }
    EXPECT_FALSE(PumpObserved());
}

}  // namespace
}  // namespace zelvaro::msg::test
