#pragma once
// Starting another program of the system (the plug-in starts the agent this way).

#include <string>
#include <string_view>
#include <vector>

namespace zelvaro {

// Splits a command line into arguments: blanks separate them, double quotes group
// (the quotes themselves are dropped). An unclosed quote runs to the end.
[[nodiscard]] std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// Starts the program with the caller's environment and current directory and no
// inherited descriptors, then waits until the new process owns a message-layer window
// or has ended, at most `readyTimeoutMs`. True when the program started. The program
// does not become a child of the caller, so no zombie is ever left behind.
// `showMode` is kept for callers that pass one; windows decide their own first state.
[[nodiscard]] bool StartProgram(std::string_view commandLine, int showMode,
                                int readyTimeoutMs = 10000);

}  // namespace zelvaro
