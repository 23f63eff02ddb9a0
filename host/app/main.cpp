// zelvaro: the player that hosts the display plug-in.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "host/app/host_app.h"
#include "host/core/cli/command_line.h"
#include "host/core/userdir/autostart.h"

namespace {

// Printed after UsageText under --help, because main takes --autostart out of the arguments before
// the general parser sees them.
constexpr const char* kAutostartUsage =
    "\nStarting with the desktop:\n"
    "  --autostart on|off   with --follow [NAME] [--capture SOURCE]: start the player\n"
    "                       so at every login (an XDG autostart entry), or stop that\n";

// Writes or removes the login entry for the running executable with the given arguments; returns
// 0, or 1 after printing the reason.
int SetAutostart(bool enable, const std::vector<std::string>& args) {
    using namespace zelvaro::host;
    std::error_code ec;
    // If the link cannot be read, ec is set and self stays empty; its empty string is passed on as
    // it is.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto file = AutostartFile(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    const auto error = zelvaro::host::SetAutostart(enable, file, self.string(), args);
    if (!error.empty()) {
        std::fprintf(stderr, "zelvaro: %s\n", error.c_str());
        return 1;
    }
    std::printf(
        "zelvaro: %s %s\n",
        enable ? "starts with the desktop:" : "no longer starts with the desktop:", file.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zelvaro::host;
    // The autostart option is taken out first; an error here exits with status 2, the same as a
    // parse error.
    const auto autostart = TakeAutostartOption(std::vector<std::string>(argv + 1, argv + argc));
    if (!autostart.error.empty()) {
        std::fprintf(stderr, "zelvaro: %s\n", autostart.error.c_str());
        return 2;
    }
    const std::vector<std::string>& args = autostart.rest;
    auto parsed = ParseCommandLine(args);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "zelvaro: %s\n", error->c_str());
        return 2;
    }
    const auto& cl = std::get<CommandLine>(parsed);
    if (cl.help) {
        std::fputs(UsageText().c_str(), stdout);
        std::fputs(kAutostartUsage, stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("zelvaro %s\n", ZELVARO_VERSION);
        return 0;
    }
    // --help and --version take precedence. The entry records the options left after --autostart
    // was removed, and the player does not start.
    if (autostart.enable) {
        return SetAutostart(*autostart.enable, args);
    }
    return RunHost(cl, argv[0]);
}
