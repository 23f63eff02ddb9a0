#include "shared/launch/program_start.h"

#include <thread>

#include "shared/msg/message_layer.h"
#include "shared/platform/process.h"

namespace zelvaro {

bool StartProgram(std::string_view commandLine, std::chrono::milliseconds readyTimeout) {
    return StartProgram(SplitCommandLine(commandLine), readyTimeout);
}

bool StartProgram(const std::vector<std::string>& args, std::chrono::milliseconds readyTimeout) {
    if (args.empty()) {
        return false;
    }
    ChildProgram child(args);
    if (!child.Started()) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + readyTimeout;
    // Ended is looked at first: a reaped child's pid may already belong to another.
    while (!child.HasEnded() && !msg::ProcessOwnsWindow(child.Pid()) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;  // a child still running is reaped by its reaper when it ends
}

}  // namespace zelvaro
