/*
 * Checks that a registry file, an INI text whose bracketed sections are key paths and whose
 * name=value lines are values, answers key and value lookups, finds its own location from
 * environment variables, and is created and updated by the writer. Lookups go through a
 * RegistryFile built from a path, whose loadStatus separates a read failure from a file that is
 * merely absent. RegistryFilePath and OpenDefault choose the location that WriteRegistryValue also
 * writes to. ScopedEnv lets each case set or clear the variables that this lookup reads, and
 * restores them when the scope ends.
 */
#include "shared/registry/registry_file.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace zelvaro::registry {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Full key paths used as section names; the lookups below must match them whatever the ASCII case
// of the caller's spelling.
constexpr const char* kAppPaths =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Winamp.exe";
constexpr const char* kUninstall =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    // The earlier value, if any, is saved before the change so the destructor can put it back.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        // A null value removes the variable, which the fallback cases rely on; the overwrite flag
        // 1 replaces any value already set.
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    // Puts back the saved value, or removes the variable if it was unset when the scope began;
    // several ScopedEnv objects undo their changes in reverse order of construction.
    ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    // Copies are disabled because each copy would restore the variable again when destroyed.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // Empty means the variable was unset, which is not the same as set to an empty string.
    std::optional<std::string> old_;
};

TEST(RegistryFile, LooksUpDefaultAndNamedValues) {
    TempDir dir;
    const fs::path file = dir / "registry.ini";
    // Lines end in CR LF and "@=" holds the key's default value. The uninstall value is wrapped in
    // an extra pair of quotes, and the expected value below shows that only this outer pair is
    // removed.
    WriteBytes(file, std::string("[") + kAppPaths + "]\r\n@=/opt/zelvaro/zelvaro\r\n" +
                         "Path=/opt/zelvaro\r\n[" + kUninstall +
                         "]\r\nUninstallString=\"\"/opt/zelvaro/uninstall\" /S\"\r\n"
                         "[HKEY_CLASSES_ROOT\\Applications\\Empty]\r\n");
    const RegistryFile registry(file);
    EXPECT_TRUE(registry.loadStatus().ok());

    struct Case {
        std::string key;
        const char* name;
        std::optional<std::string> value;
    };
    // An empty name and "@" both read the default value, and names and key paths match without
    // regard to case. A key with only named values, an absent name, an absent key and a key with
    // an empty section all give nullopt.
    const Case cases[] = {
        {kAppPaths, "", "/opt/zelvaro/zelvaro"},
        {kAppPaths, "@", "/opt/zelvaro/zelvaro"},
        {kAppPaths, "path", "/opt/zelvaro"},
        {"hkey_local_machine\\software\\microsoft\\windows\\currentversion\\app paths\\WINAMP.EXE",
         "", "/opt/zelvaro/zelvaro"},
        {kUninstall, "UninstallString", "\"/opt/zelvaro/uninstall\" /S"},
        {kUninstall, "", std::nullopt},
        {kAppPaths, "Missing", std::nullopt},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing", "", std::nullopt},
        {"HKEY_CLASSES_ROOT\\Applications\\Empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " / " + c.name);
        EXPECT_EQ(registry.ReadValue(c.key, c.name), c.value);
    }

    // A key exists with a section of its own or of a subkey, even without values.
    EXPECT_TRUE(registry.KeyExists("HKEY_CLASSES_ROOT\\Applications\\Empty"));
    // True because a deeper section lies under this path; a prefix that stops inside a path
    // component, as in the next check, does not count.
    EXPECT_TRUE(registry.KeyExists("hkey_local_machine\\SOFTWARE\\Microsoft"));
    EXPECT_FALSE(registry.KeyExists(
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Path"));
    EXPECT_FALSE(registry.KeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"));
    EXPECT_FALSE(registry.KeyExists(""));
}

TEST(RegistryFile, MissingOrUnreadableFileHasNoKeys) {
    TempDir dir;
    // A missing file, a directory and an empty path must all behave as a registry with no keys.
    for (const fs::path& file : {dir / "missing.ini", dir.path(), fs::path()}) {
        SCOPED_TRACE(file.string());
        const RegistryFile registry(file);
        EXPECT_FALSE(registry.KeyExists("HKEY_LOCAL_MACHINE"));
        EXPECT_EQ(registry.ReadValue(kAppPaths, ""), std::nullopt);
    }
    // A missing file still loads without error, while a directory that cannot be read as a file
    // reports a failed load.
    EXPECT_TRUE(RegistryFile(dir / "missing.ini").loadStatus().ok());
    EXPECT_FALSE(RegistryFile(dir.path()).loadStatus().ok());
}

TEST(RegistryFile, FindsItsFileFromTheEnvironment) {
    struct Case {
        const char* name;
        const char* registry;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // Precedence shown by the table: a non-empty ZELVARO_REGISTRY names the file directly;
    // otherwise an absolute XDG_CONFIG_HOME gives <xdg>/zelvaro/registry.ini; otherwise HOME gives
    // <home>/.config/zelvaro/registry.ini. An empty or relative XDG value falls through to HOME.
    const Case cases[] = {
        {"explicit file", "/r/reg.ini", "/x", "/h", "/r/reg.ini"},
        {"empty explicit file counts as unset", "", "/x", "/h", "/x/zelvaro/registry.ini"},
        {"xdg config home", nullptr, "/x", "/h", "/x/zelvaro/registry.ini"},
        {"empty xdg falls back to home", nullptr, "", "/h", "/h/.config/zelvaro/registry.ini"},
        {"relative xdg is ignored", nullptr, "rel", "/h", "/h/.config/zelvaro/registry.ini"},
        {"home", nullptr, nullptr, "/h", "/h/.config/zelvaro/registry.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These are destroyed in reverse order at the end of each iteration, so the environment is
        // restored before the next case sets it.
        const ScopedEnv registry("ZELVARO_REGISTRY", c.registry);
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnv home("HOME", c.home);
        EXPECT_EQ(RegistryFilePath(), fs::path(c.expected));
    }
    // Without HOME the account's home folder is used.
    const ScopedEnv registry("ZELVARO_REGISTRY", nullptr);
    const ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    const ScopedEnv home("HOME", nullptr);
    // With all three variables unset, the folder depends on the account, so only the path's shape
    // is checked.
    const fs::path path = RegistryFilePath();
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), "registry.ini");
}

TEST(RegistryFile, WriterCreatesTheFileAndKeepsOtherKeys) {
    TempDir dir;
    const ScopedEnv registry("ZELVARO_REGISTRY", nullptr);
    // Points the default location into the temporary folder; the zelvaro subfolder does not exist
    // yet, so the first write must create it.
    const ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "config").c_str());
    const fs::path file = dir / "config/zelvaro/registry.ini";

    // These three writes show that a new key is appended as its own section after a blank line,
    // that a second write to a key replaces its value, and that an empty name and "@" address the
    // same default value, stored as "@".
    ASSERT_TRUE(WriteRegistryValue(kUninstall, "UninstallString", "/x/uninstall").ok());
    ASSERT_TRUE(WriteRegistryValue(kAppPaths, "", "/old/zelvaro").ok());
    ASSERT_TRUE(WriteRegistryValue(kAppPaths, "@", "/opt/my player/zelvaro").ok());
    EXPECT_EQ(ReadBytes(file), std::string("[") + kUninstall +
                                   "]\r\nUninstallString=/x/uninstall\r\n\r\n[" + kAppPaths +
                                   "]\r\n@=/opt/my player/zelvaro\r\n");
    // OpenDefault must resolve the same environment-derived path that the writer used.
    const RegistryFile read = RegistryFile::OpenDefault();
    EXPECT_EQ(read.file(), file);
    EXPECT_EQ(read.ReadValue(kAppPaths, ""), "/opt/my player/zelvaro");
    EXPECT_EQ(read.ReadValue(kUninstall, "UninstallString"), "/x/uninstall");

    // A folder that cannot be made is reported.
    WriteBytes(dir / "plain", "");
    // A regular file named plain occupies the place where a folder is needed, so making plain/sub
    // fails and the write reports WriteFailed.
    EXPECT_EQ(WriteRegistryValue(dir / "plain/sub/registry.ini", kAppPaths, "", "x").error,
              profile::ProfileError::WriteFailed);
}

}  // namespace
}  // namespace zelvaro::registry
