#pragma once
// "Start with the desktop" for the follow mode: an XDG autostart entry that runs the
// player with the same --follow options when the user logs in.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelvaro::host {

// $XDG_CONFIG_HOME/autostart/org.zelvaro.Zelvaro.desktop, or under $HOME/.config when
// XDG_CONFIG_HOME is unset, empty or relative. Empty when neither is usable.
[[nodiscard]] std::filesystem::path AutostartFile(const char* xdgConfigHome, const char* home);

// The command line with "--autostart on|off" (or "--autostart=on|off") taken out.
struct [[nodiscard]] AutostartRequest {
    // Absent when the option is not given.
    std::optional<bool> enable;
    std::vector<std::string> rest;
    // Why the option is wrong; empty when it is not.
    std::string error;
};
[[nodiscard]] AutostartRequest TakeAutostartOption(const std::vector<std::string>& args);

// The autostart entry that runs `executable` with `args`, each quoted as the desktop
// entry format requires.
[[nodiscard]] std::string AutostartEntry(const std::string& executable,
                                         const std::vector<std::string>& args);

// Writes (enable) or removes the entry at `file`. Enabling needs --follow among `args`:
// an entry that plays files would start music at every login. Returns "" or why not.
[[nodiscard]] std::string SetAutostart(bool enable, const std::filesystem::path& file,
                                       const std::string& executable,
                                       const std::vector<std::string>& args);

}  // namespace zelvaro::host
