// zelvaro-lyrics COMMAND [ARGS]: picks the subcommand and hands it the rest.

#include <iostream>
#include <string>
#include <vector>

#include "tools/lyrics/commands.h"
#include "tools/lyrics/terminal_text.h"

namespace {

int RunCommand(int argc, char** argv) {
    using namespace zelvaro::tools;
    if (argc < 2) {
        return UsageError("no command given");
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(std::cout);
        return 0;
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const Command& c : Commands()) {
        if (c.name == name) {
            return c.run(args);
        }
    }
    return UsageError("unknown command '" + name + "'");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelvaro::tools;
    // Everything printed passes through here: no page, file or peer text can reach the
    // terminal as control characters.
    TerminalSafeOutput safeOutput;
    const int status = RunCommand(argc, argv);
    if (!safeOutput.Close()) {
        std::cerr << "zelvaro-lyrics: cannot write the output\n";
        return kOutputError;
    }
    return status;
}
