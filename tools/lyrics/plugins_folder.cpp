#include "tools/lyrics/plugins_folder.h"

#include "shared/platform/user_message.h"
#include "shared/player/player_access.h"
#include "shared/registry/registry_file.h"

namespace zelvaro::tools {

std::optional<std::filesystem::path> InstalledPluginsFolder(std::string& why) {
    // The player link would tell the user in a message box; here it becomes the reason.
    std::string told;
    ScopedUserMessageHandler quiet([&](const UserMessage& m) { told = m.text; });
    const std::string playerDirectory = PlayerDirectory();
    if (playerDirectory.empty()) {
        why = "the registry (" + registry::RegistryFilePath().string() +
              ") names no installed player";
        return std::nullopt;
    }
    return std::filesystem::path(playerDirectory) / "Plugins/";
}

}  // namespace zelvaro::tools
