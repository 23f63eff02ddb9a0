/*
 * Makes a uniquely named folder under TMPDIR (or /tmp when TMPDIR is unset or empty) for one test
 * and removes it, with everything in it, when the object is destroyed. WriteBytes and ReadBytes
 * write and read whole files as raw bytes. Before removing anything, the destructor gives the
 * owner read, write and execute back on the folder and on each directory under it, so a test that
 * took permissions away does not leave the folder behind.
 */
#pragma once
// A private scratch folder for one test, removed with everything in it at the end.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace zelvaro::testing {

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zelvaro-test-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in place, so on success pattern holds the created
        // folder's name. On failure the test is marked failed and path_ keeps the unexpanded
        // pattern.
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a scratch folder";
        }
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // Undo permission changes a test made so that everything can be removed.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        // ec is shared with the calls inside the loop, so the first failed step ends the walk.
        // Directories the iterator cannot enter are skipped instead.
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // Only directories get their bits back, because removing an entry depends on the
            // permissions of the folder that holds it.
            if (it->is_directory(ec)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
        std::filesystem::remove_all(path_, ec);
    }
    // With copying deleted, exactly one object removes a given folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const {
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failing ASSERT_TRUE here returns from this function only, not from the calling test.
    ASSERT_TRUE(out.good()) << file;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file. A missing or unreadable file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zelvaro::testing
