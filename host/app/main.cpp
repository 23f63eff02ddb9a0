// zelvaro: the player that hosts the display plug-in.

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "host/app/host_app.h"
#include "host/core/cli/command_line.h"

int main(int argc, char** argv) {
    using namespace zelvaro::host;
    const std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = ParseCommandLine(args);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "zelvaro: %s\n", error->c_str());
        return 2;
    }
    const auto& cl = std::get<CommandLine>(parsed);
    if (cl.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("zelvaro %s\n", ZELVARO_VERSION);
        return 0;
    }
    return RunHost(cl, argc, argv);
}
