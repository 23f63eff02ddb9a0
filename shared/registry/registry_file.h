#pragma once
// The registry the programs read to find the player: an INI file whose sections are
// full key paths, for example
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\Winamp.exe]
//   @=/opt/zelvaro/zelvaro
// where "@" holds the key's default value and other names are named values. Key paths
// and value names are compared without regard to case.

#include "shared/profile/profile_document.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelvaro::registry {

// The name under which a key's default value is stored.
inline constexpr std::string_view kDefaultValueName = "@";

// $ZELVARO_REGISTRY when set and not empty, else $XDG_CONFIG_HOME/zelvaro/registry.ini
// (a relative XDG_CONFIG_HOME is ignored, as the XDG rules say), else
// ~/.config/zelvaro/registry.ini. Empty when not even a home folder is known.
[[nodiscard]] std::filesystem::path RegistryFilePath();

// A read-only view of one registry file, loaded once when made.
class RegistryFile {
public:
    // Loads `file`; a missing or unreadable file is a registry without keys.
    explicit RegistryFile(std::filesystem::path file);
    // The file at RegistryFilePath().
    [[nodiscard]] static RegistryFile OpenDefault();

    // True when the key has a section of its own or a subkey with one.
    [[nodiscard]] bool KeyExists(std::string_view keyPath) const;
    // A value of the key; an empty name or "@" means the default value. Nothing when
    // the key or the value is missing.
    [[nodiscard]] std::optional<std::string> ReadValue(std::string_view keyPath,
                                                       std::string_view valueName) const;

    [[nodiscard]] const std::filesystem::path& file() const { return file_; }
    // Why the file could not be read (ok for a missing file).
    [[nodiscard]] const profile::ProfileStatus& loadStatus() const { return loadStatus_; }

private:
    std::filesystem::path file_;
    profile::ProfileDocument document_;
    profile::ProfileStatus loadStatus_;
};

// Sets a value in `file`, creating the file and its folder when needed; every other
// key and value stays as it was. An empty name or "@" sets the default value.
[[nodiscard]] profile::ProfileStatus WriteRegistryValue(const std::filesystem::path& file,
                                                        std::string_view keyPath,
                                                        std::string_view valueName,
                                                        std::string_view value);
// The same in the file at RegistryFilePath().
[[nodiscard]] profile::ProfileStatus WriteRegistryValue(std::string_view keyPath,
                                                        std::string_view valueName,
                                                        std::string_view value);

}  // namespace zelvaro::registry
