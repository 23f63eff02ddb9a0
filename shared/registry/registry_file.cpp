/*
 * Finds the registry INI file, reads it, and writes single values into it. RegistryFilePath
 * chooses the file from environment variables or the home folder. RegistryFile loads that file
 * once into a ProfileDocument and answers KeyExists and ReadValue from the copy it loaded.
 * WriteRegistryValue creates the folder and then goes through the private-profile writer. Reads
 * and writes both pass value names through ValueKey, so an empty or blank name and "@" reach the
 * same entry.
 */
#include "shared/registry/registry_file.h"

#include "shared/profile/private_profile.h"
#include "shared/text/text_codec.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace zelvaro::registry {
namespace {

namespace fs = std::filesystem;

std::string_view Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

// HOME wins even when it differs from the account's password entry. Otherwise the entry is looked
// up with a 16 KiB buffer. A failed lookup, a missing entry or an empty home folder gives an empty
// path, and RegistryFilePath turns that into an empty result.
fs::path HomeDirectory() {
    if (const std::string_view home = Env("HOME"); !home.empty()) {
        return fs::path(home);
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        return fs::path(found->pw_dir);
    }
    return {};
}

// Blanks around the name are dropped first, so "" and "  " both become "@". A name given as "@"
// passes through unchanged and reaches the same entry.
std::string_view ValueKey(std::string_view valueName) {
    valueName = text::Trim(valueName);
    return valueName.empty() ? kDefaultValueName : valueName;
}

}  // namespace

fs::path RegistryFilePath() {
    if (const std::string_view file = Env("ZELVARO_REGISTRY"); !file.empty()) {
        return fs::path(file);
    }
    // is_absolute is false for an unset variable as well as for a relative one, so both fall
    // through to the home folder.
    if (const fs::path config(Env("XDG_CONFIG_HOME")); config.is_absolute()) {
        return config / "zelvaro" / "registry.ini";
    }
    const fs::path home = HomeDirectory();
    if (home.empty()) {
        return {};
    }
    return home / ".config" / "zelvaro" / "registry.ini";
}

// An empty path, which RegistryFilePath gives when there is no home folder, skips loading and
// records ReadFailed.
RegistryFile::RegistryFile(fs::path file) : file_(std::move(file)) {
    if (file_.empty()) {
        loadStatus_ = {profile::ProfileError::ReadFailed, "no registry file is known"};
        return;
    }
    loadStatus_ = document_.Load(file_);
}

RegistryFile RegistryFile::OpenDefault() {
    return RegistryFile(RegistryFilePath());
}

bool RegistryFile::KeyExists(std::string_view keyPath) const {
    keyPath = text::Trim(keyPath);
    if (keyPath.empty()) {
        return false;
    }
    // A section matches when it equals the key, or when it starts with the key followed by a
    // backslash. For the key "A\B", the sections "a\b" and "A\B\C" match but "A\BC" does not, so a
    // section whose name only begins the same way is not taken for a subkey.
    for (const std::string& section : document_.SectionNames()) {
        const std::string_view name(section);
        if (text::EqualsIgnoreAsciiCase(name, keyPath) ||
            (name.size() > keyPath.size() && name[keyPath.size()] == '\\' &&
             text::EqualsIgnoreAsciiCase(name.substr(0, keyPath.size()), keyPath))) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> RegistryFile::ReadValue(std::string_view keyPath,
                                                   std::string_view valueName) const {
    return document_.Find(keyPath, ValueKey(valueName));
}

profile::ProfileStatus WriteRegistryValue(const fs::path& file, std::string_view keyPath,
                                          std::string_view valueName, std::string_view value) {
    if (file.empty()) {
        return {profile::ProfileError::WriteFailed, "no registry file is known"};
    }
    std::error_code ec;
    // Only the folder is made here; creating the file is left to WritePrivateProfileString. A bare
    // file name has no parent path and is written relative to the working folder.
    if (file.has_parent_path()) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            return {profile::ProfileError::WriteFailed,
                    "cannot create " + file.parent_path().string() + ": " + ec.message()};
        }
    }
    return profile::WritePrivateProfileString(keyPath, ValueKey(valueName), value, file);
}

profile::ProfileStatus WriteRegistryValue(std::string_view keyPath, std::string_view valueName,
                                          std::string_view value) {
    return WriteRegistryValue(RegistryFilePath(), keyPath, valueName, value);
}

}  // namespace zelvaro::registry
