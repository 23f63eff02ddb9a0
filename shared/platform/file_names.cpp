/*
 * Adds a default extension to a path whose file name has none of its own.
 */
#include "shared/platform/file_names.h"

#include <filesystem>

namespace zelvaro {

std::string WithDefaultExtension(std::string path, std::string_view extension) {
    const std::string name = std::filesystem::path(path).filename().string();
    const std::size_t dot = name.rfind('.');
    // A dot in the last place or a blank after it means no extension, so "track." gains one.
    const bool hasExtension = dot != std::string::npos && dot + 1 < name.size() &&
                              name.find(' ', dot) == std::string::npos;
    if (!hasExtension) {
        path += extension;
    }
    return path;
}

}  // namespace zelvaro
