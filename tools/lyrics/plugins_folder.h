#pragma once
// Where the installed player keeps its plug-ins, as the registry names it.

#include <filesystem>
#include <optional>
#include <string>

namespace zelvaro::tools {

// The player directory + "Plugins/", from the player's App Paths entry that the host
// records at start; nothing (and why in `why`) when the registry names no player.
[[nodiscard]] std::optional<std::filesystem::path> InstalledPluginsFolder(std::string& why);

}  // namespace zelvaro::tools
