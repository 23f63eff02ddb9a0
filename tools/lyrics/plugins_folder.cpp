#include "tools/lyrics/plugins_folder.h"

#include "shared/registry/registry_file.h"

namespace zelvaro::tools {

std::optional<std::filesystem::path> InstalledPluginsFolder(std::string& why) {
    constexpr std::string_view kAppPath =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Winamp.exe";
    const registry::RegistryFile registry = registry::RegistryFile::OpenDefault();
    const std::optional<std::string> player = registry.ReadValue(kAppPath, "");
    if (!player || player->empty()) {
        why = "the registry (" + registry.file().string() + ") names no installed player";
        return std::nullopt;
    }
    return std::filesystem::path(*player).parent_path() / "Plugins/";
}

}  // namespace zelvaro::tools
