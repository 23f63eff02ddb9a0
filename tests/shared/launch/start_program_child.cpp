// A program for the start tests: with "window" it creates a message-layer window and
// serves it until told to quit; with "exit" it ends at once. It writes its arguments
// and whether descriptor 3 reached it to the file named by its second argument.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "shared/msg/message_layer.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    // Looked at before this program opens anything of its own.
    const bool fd3Open = ::fcntl(3, F_GETFD) != -1;
    {
        std::ofstream out(argv[2]);
        for (int i = 1; i < argc; ++i) {
            out << argv[i] << "\n";
        }
        out << "fd3:" << (fd3Open ? "open" : "closed") << "\n";
    }
    if (std::string(argv[1]) != "window") {
        return 0;
    }
    bool quit = false;
    auto w = zelvaro::msg::CreateWindow("StartProgramChild", [&](const zelvaro::msg::Message& m) {
        quit = m.msg == zelvaro::msg::WM_USER;
        return zelvaro::msg::MessageReply(1);
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!quit && std::chrono::steady_clock::now() < end) {
        zelvaro::msg::ProcessMessages(std::chrono::milliseconds(100));
    }
    return 0;
}
