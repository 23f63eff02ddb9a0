/*
 * Builds and removes the XDG autostart entry for the follow mode. TakeAutostartOption strips
 * --autostart from the arguments first; AutostartFile picks the entry's path from the two base
 * folders; SetAutostart then checks that the remaining arguments parse with --follow, makes the
 * folder and writes the text AutostartEntry builds, each Exec word quoted by ExecArgument.
 */
#include "host/core/userdir/autostart.h"

#include <string_view>
#include <system_error>
#include <variant>

#include "host/core/cli/command_line.h"
#include "shared/platform/file_io.h"

namespace zelvaro::host {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOption = "--autostart";

// One argument of an Exec key: quoted when it holds a reserved character, with the
// characters the format escapes inside quotes escaped; "%" doubled everywhere.
std::string ExecArgument(const std::string& arg) {
    constexpr std::string_view kReserved = " \t\n\r\"'\\><~|&;$*?#()`";
    std::string escaped;
    for (const char c : arg) {
        if (c == '%') {
            escaped += "%%";
            continue;
        }
        // Escaped before the quoting decision. For example "50%" becomes 50%% and stays bare,
        // while "$x" becomes \$x, is quoted since $ is reserved, and ends as "\\$x" after the
        // backslash doubling below.
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    // An empty argument falls through to the quoting and becomes "", so it still counts as one
    // argument.
    if (!arg.empty() && arg.find_first_of(kReserved) == std::string::npos) {
        return escaped;
    }
    // The file format escapes backslashes once more in every string value, and line
    // breaks and tabs, which would otherwise end the entry's line or be taken apart.
    std::string value = "\"";
    for (const char c : escaped) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value + "\"";
}

}  // namespace

fs::path AutostartFile(const char* xdgConfigHome, const char* home) {
    constexpr std::string_view kName = "autostart/org.zelvaro.Zelvaro.desktop";
    // A null or relative XDG_CONFIG_HOME falls through to HOME, and a relative HOME gives the
    // empty path that SetAutostart refuses.
    if (xdgConfigHome != nullptr && fs::path(xdgConfigHome).is_absolute()) {
        return fs::path(xdgConfigHome) / kName;
    }
    if (home != nullptr && fs::path(home).is_absolute()) {
        return fs::path(home) / ".config" / kName;
    }
    return {};
}

AutostartRequest TakeAutostartOption(const std::vector<std::string>& args) {
    AutostartRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything from "--" on, including a later --autostart, is kept as it stands.
        if (arg == "--") {
            request.rest.insert(request.rest.end(), args.begin() + static_cast<long>(i),
                                args.end());
            break;
        }
        std::string value;
        if (arg == kOption) {
            // The option as the last argument has no value to take.
            if (i + 1 == args.size()) {
                request.error = "--autostart needs on or off";
                return request;
            }
            // The next argument is taken whatever it is, so "--autostart --follow" is rejected
            // below rather than read as two options.
            value = args[++i];
        } else if (arg.starts_with(std::string(kOption) + "=")) {
            value = arg.substr(kOption.size() + 1);
        } else {
            request.rest.push_back(arg);
            continue;
        }
        if (value != "on" && value != "off") {
            request.error = "--autostart needs on or off, not '" + value + "'";
            return request;
        }
        // When the option is given more than once, the last one counts.
        request.enable = value == "on";
    }
    return request;
}

std::string AutostartEntry(const std::string& executable, const std::vector<std::string>& args) {
    std::string exec = ExecArgument(executable);
    for (const auto& arg : args) {
        exec += " " + ExecArgument(arg);
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zelvaro\n"
           "Comment=Show the lyrics of the song that plays, line by line in time\n"
           "Exec=" +
           exec +
           "\n"
           "Icon=zelvaro\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string SetAutostart(bool enable, const fs::path& file, const std::string& executable,
                         const std::vector<std::string>& args) {
    if (file.empty()) {
        return "no home folder for the autostart entry";
    }
    std::error_code ec;
    if (!enable) {
        // Removing a file that is not there sets no error, so turning the entry off twice returns
        // "".
        fs::remove(file, ec);
        return ec ? "cannot remove " + file.string() + ": " + ec.message() : "";
    }
    // Read as the player will read them at login: "--follow=vlc" follows, a file
    // named "--follow" after "--" does not.
    const auto parsed = ParseCommandLine(args);
    const auto* commandLine = std::get_if<CommandLine>(&parsed);
    // A command line that does not parse is refused the same way as one without --follow.
    if (commandLine == nullptr || !commandLine->follow) {
        return "--autostart on starts the follow mode: give --follow too";
    }
    // Already existing folders are no error; only a failure to make one is reported.
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        return "cannot make " + file.parent_path().string() + ": " + ec.message();
    }
    // Atomic: an entry cut short could run half a command line at every login.
    const FileWriteResult written = WriteFileAtomically(file, AutostartEntry(executable, args));
    return written.ok() ? "" : "cannot write " + file.string() + ": " + written.error;
}

}  // namespace zelvaro::host
