#include "host/core/userdir/user_folder.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace zelvaro::host {

namespace fs = std::filesystem;

namespace {

// Folders, relative to the tree, that hold user files next to installed ones.
constexpr std::array<std::string_view, 2> kMixedFolders = {"Plugins", "Plugins/Zelvaro"};
constexpr std::string_view kLyricsFolder = "lyrics";
constexpr std::string_view kAgent = "ZelvaroAgent";

bool IsMixedFolder(const fs::path& relative) {
    for (const auto mixed : kMixedFolders) {
        if (relative == fs::path(mixed)) {
            return true;
        }
    }
    return false;
}

bool SameContents(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) {
        return false;
    }
    std::ifstream fa(a, std::ios::binary);
    std::ifstream fb(b, std::ios::binary);
    return fa && fb &&
           std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb));
}

std::string Failed(const std::string& what, const fs::path& path, const std::error_code& ec) {
    return "cannot " + what + " " + path.string() + ": " + ec.message();
}

// Points `link` at `target`, unless something that is not a link is already there.
std::string Link(const fs::path& target, const fs::path& link) {
    std::error_code ec;
    const auto status = fs::symlink_status(link, ec);
    if (fs::is_symlink(status)) {
        if (fs::read_symlink(link, ec) == target) {
            return "";
        }
        fs::remove(link, ec);
    } else if (fs::exists(status)) {
        return "";  // The user's own file: never replaced.
    }
    fs::create_symlink(target, link, ec);
    // Another player starting at the same moment may have made the same link.
    if (ec == std::errc::file_exists) {
        std::error_code again;
        if (fs::read_symlink(link, again) == target) {
            return "";
        }
    }
    return ec ? Failed("link", link, ec) : "";
}

std::string CopyAgent(const fs::path& installed, const fs::path& copy) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(copy, ec))) {
        fs::remove(copy, ec);
    }
    if (fs::exists(copy, ec) && SameContents(installed, copy)) {
        return "";
    }
    // Copied beside and renamed, so a running agent keeps its file; beside under a name
    // of this process's own, so that two players starting at once do not share it.
    const fs::path fresh = copy.string() + ".new-" + std::to_string(::getpid());
    fs::copy_file(installed, fresh, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        fs::rename(fresh, copy, ec);
    }
    if (ec) {
        std::error_code ignored;
        fs::remove(fresh, ignored);
    }
    return ec ? Failed("copy the agent to", copy, ec) : "";
}

std::string Mirror(const fs::path& installed, const fs::path& folder, const fs::path& relative) {
    std::error_code ec;
    fs::create_directories(folder / relative, ec);
    if (ec) {
        return Failed("make", folder / relative, ec);
    }
    // The listing's own error, apart from the ones the entries' steps leave in `ec`.
    std::error_code listing;
    for (const auto& entry : fs::directory_iterator(installed / relative, listing)) {
        const fs::path name = entry.path().filename();
        const fs::path rel = relative / name;
        const fs::path mine = folder / rel;
        std::string error;
        if (relative.empty() && name == fs::path(kInstalledMarker)) {
            continue;
        }
        if (entry.is_directory() && IsMixedFolder(rel)) {
            error = Mirror(installed, folder, rel);
        } else if (entry.is_directory() && name == fs::path(kLyricsFolder)) {
            // The installed lyrics (the demo's) are copied once; the user's own and
            // their edits of installed ones are kept.
            if (!fs::is_symlink(fs::symlink_status(mine, ec))) {
                fs::create_directories(mine, ec);
                if (!ec) {
                    fs::copy(entry.path(), mine,
                             fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
                }
                error = ec ? Failed("fill", mine, ec) : "";
            }
        } else if (name.extension() == ".ini") {
            if (!fs::exists(fs::symlink_status(mine, ec))) {
                fs::copy_file(entry.path(), mine, ec);
                // Already there: another player starting at once copied it first.
                error = ec && ec != std::errc::file_exists ? Failed("copy", mine, ec) : "";
            }
        } else if (name == fs::path(kAgent)) {
            error = CopyAgent(entry.path(), mine);
        } else {
            error = Link(entry.path(), mine);
        }
        if (!error.empty()) {
            return error;
        }
    }
    return listing ? Failed("read", installed / relative, listing) : "";
}

}  // namespace

bool IsInstalledTree(const fs::path& tree) {
    std::error_code ec;
    return fs::is_regular_file(tree / kInstalledMarker, ec);
}

fs::path UserFolderLocation(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute()) {
        return fs::path(xdgDataHome) / "zelvaro";
    }
    if (home != nullptr && fs::path(home).is_absolute()) {
        return fs::path(home) / ".local/share/zelvaro";
    }
    return {};
}

std::string PrepareUserFolder(const fs::path& installed, const fs::path& folder) {
    return Mirror(installed, folder, fs::path());
}

PlayerPathChoice ChoosePlayerPath(const fs::path& executable, const char* xdgDataHome,
                                  const char* home) {
    const fs::path tree = executable.parent_path();
    if (!IsInstalledTree(tree)) {
        return {executable.string(), ""};
    }
    const fs::path folder = UserFolderLocation(xdgDataHome, home);
    if (folder.empty()) {
        return {executable.string(), "no home folder for the player's files"};
    }
    if (auto error = PrepareUserFolder(tree, folder); !error.empty()) {
        return {executable.string(), error};
    }
    return {(folder / executable.filename()).string(), ""};
}

}  // namespace zelvaro::host
