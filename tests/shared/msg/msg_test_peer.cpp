// A small program the message layer tests start as another process.
//
//   msg_test_peer serve CLASS        creates a window, prints "READY <handle>", serves
//   msg_test_peer exit-with CLASS    creates a window, prints "READY <handle>", exits
//                                    without destroying it
//   msg_test_peer send-after MS TARGET MSG WPARAM LPARAM
//                                    waits MS ms, sends, prints "RESULT <result>"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "shared/msg/message_layer.h"
#include "tests/shared/msg/test_messages.h"

using namespace zelvaro::msg;

namespace {

MessageReply Handle(WindowHandle self, const Message& m) {
    switch (m.msg) {
        case test::kEcho:
            return m.wParam + m.lParam;
        case test::kData:
            return {1, "reply:" + std::string(m.payload)};
        case test::kCallBack:
            // Nested: ask the sender's window while the sender waits for us.
            return SendMessage(static_cast<WindowHandle>(m.wParam), test::kEcho, m.lParam, 1)
                       .result *
                   10;
        case test::kSleep:
            std::this_thread::sleep_for(std::chrono::milliseconds(m.lParam));
            return 7;
        case WM_COPYDATA:
            if (auto record = ParseTextRecord(m.payload)) {
                std::printf("TEXT %.*s\n", static_cast<int>(record->text.size()),
                            record->text.data());
                return test::kHandled;
            }
            return 0;
        default:
            if (m.msg == test::DiscoveryMessage()) {
                // Answered from inside the handler, while the broadcast is under way.
                SendTextRecord(static_cast<WindowHandle>(m.wParam), std::to_string(self));
            }
            return 0;
    }
}

long long Number(const char* text) {
    return std::strtoll(text, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode == "serve" || mode == "exit-with") && argc == 3) {
        WindowHandle self = kNoWindow;
        auto created = CreateWindow(argv[2], [&self](const Message& m) { return Handle(self, m); });
        if (!created.window) {
            std::printf("ERROR %s\n", created.message.c_str());
            return 1;
        }
        self = created.window->Handle();
        std::printf("READY %u\n", self);
        if (mode == "exit-with") {
            std::exit(0);  // the window object is never destroyed
        }
        for (;;) {
            ProcessMessages(std::chrono::milliseconds(1000));
        }
    }
    if (mode == "send-after" && argc == 7) {
        std::this_thread::sleep_for(std::chrono::milliseconds(Number(argv[2])));
        const auto result = SendMessage(static_cast<WindowHandle>(Number(argv[3])),
                                        static_cast<std::uint32_t>(Number(argv[4])),
                                        Number(argv[5]), Number(argv[6]));
        std::printf("RESULT %lld\n", static_cast<long long>(result.result));
        return 0;
    }
    std::fprintf(stderr,
                 "usage: msg_test_peer serve|exit-with CLASS | send-after MS TARGET MSG W L\n");
    return 2;
}
