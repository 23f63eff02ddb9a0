#pragma once
// The Windows profile functions, one file access per call, for code that reads or
// writes a key here and there. Each call loads the file, and a write saves it again
// atomically; code that touches many keys should hold a ProfileDocument instead.
//
// Reads never fail: a missing or unreadable file reads as one without sections.

#include "shared/profile/profile_document.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro::profile {

[[nodiscard]] std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                                  std::string_view defaultValue,
                                                  const std::filesystem::path& file);

// Unlike Windows, which reads the leading digits, a value that is not wholly an
// integer gives the default (see ParseProfileInt).
[[nodiscard]] int GetPrivateProfileInt(std::string_view section, std::string_view key,
                                       int defaultValue, const std::filesystem::path& file);

[[nodiscard]] std::vector<std::string> GetPrivateProfileSectionNames(
    const std::filesystem::path& file);

[[nodiscard]] std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section,
                                                                 const std::filesystem::path& file);

// Sets one key, creating the file (not its folder) when needed. A file that exists
// but cannot be read is left alone and reported, never replaced.
[[nodiscard]] ProfileStatus WritePrivateProfileString(std::string_view section,
                                                      std::string_view key, std::string_view value,
                                                      const std::filesystem::path& file);

}  // namespace zelvaro::profile
