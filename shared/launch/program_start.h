#pragma once
// Starting another program of the system and waiting until it can take messages (the
// display starts the agent this way). It sits above both the process layer and the
// message layer, which know nothing of each other.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro {

inline constexpr std::chrono::milliseconds kProgramReadyTimeout{10000};

// Starts the command line (split by SplitCommandLine) as a ChildProgram, then waits
// until the new process owns a message-layer window (handle >> 8 is its pid) or has
// ended, at most `readyTimeout`. True when the program started; false when the line is
// empty or the program cannot be run. No zombie is left behind either way.
[[nodiscard]] bool StartProgram(std::string_view commandLine,
                                std::chrono::milliseconds readyTimeout = kProgramReadyTimeout);

// The same with the arguments given one by one, so that no character of a path (a
// blank, a double quote) can split it.
[[nodiscard]] bool StartProgram(const std::vector<std::string>& args,
                                std::chrono::milliseconds readyTimeout = kProgramReadyTimeout);

}  // namespace zelvaro
