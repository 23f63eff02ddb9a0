#pragma once
// The subcommands of zelvaro-lyrics. Each lives in its own file as
// `int Run<Name>Command(const std::vector<std::string>& args)`, gets the arguments
// after its name, and returns the exit status; it is listed in kCommands.

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro::tools {

// Exit status of a command line that cannot be run as given.
inline constexpr int kUsageError = 2;
// Exit status when standard output could not be written: like a command that could not
// run, since the caller got no whole answer.
inline constexpr int kOutputError = kUsageError;

struct Command {
    std::string_view name;
    std::string_view synopsis;  // the arguments, as the usage shows them
    std::string_view summary;
    int (*run)(const std::vector<std::string>& args);
};

[[nodiscard]] std::span<const Command> Commands();

// The whole usage text, for --help and for mistakes.
void PrintUsage(std::ostream& out);
// A mistake on the command line: the message and the usage on standard error.
[[nodiscard]] int UsageError(std::string_view message);

int RunFetchCommand(const std::vector<std::string>& args);
int RunShowCommand(const std::vector<std::string>& args);
int RunFindCommand(const std::vector<std::string>& args);
int RunTagsCommand(const std::vector<std::string>& args);
int RunNameCommand(const std::vector<std::string>& args);

}  // namespace zelvaro::tools
