/*
 * Tests the file-level profile functions: reading strings, integers and section or key names from
 * a file, and WritePrivateProfileString, which loads a file, changes one entry and saves it.
 * Unreadable or absent files must read as defaults. Writes must keep a user's text apart from the
 * changed line, and must move the file between Windows-1252 and UTF-8 as its content needs. Saving
 * replaces the file atomically, keeping its mode and symlinks. Failures must leave the file
 * unchanged. ModeOf and FolderEntries inspect the results on disk.
 */
#include "shared/profile/private_profile.h"

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zelvaro::profile {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

mode_t ModeOf(const fs::path& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    // The mask keeps permission, setuid, setgid and sticky bits and drops the file-type bits, so
    // results compare directly with values such as 0640.
    return st.st_mode & 07777;
}

// directory_iterator gives no fixed order, but every comparison here is against a one-entry list,
// so order never matters.
std::vector<std::string> FolderEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(PrivateProfile, MissingOrUnreadableFilesReadAsDefaults) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    // A pipe in place of the file must not leave the reader waiting for a writer.
    ASSERT_EQ(::mkfifo((dir / "pipe.ini").c_str(), 0600), 0);
    for (const fs::path& file :
         {dir / "missing.ini", dir / "no/such/dir/x.ini", dir / "folder", dir / "pipe.ini"}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(GetPrivateProfileString("S", "k", "dflt", file), "dflt");
        EXPECT_EQ(GetPrivateProfileInt("S", "k", 7, file), 7);
        EXPECT_TRUE(GetPrivateProfileSectionNames(file).empty());
        EXPECT_TRUE(GetPrivateProfileKeyNames("S", file).empty());
    }
    // Load tells the cases apart: a missing file gives an empty document with no error, while a
    // folder gives ReadFailed. The Get functions hide both behind the defaults.
    ProfileDocument doc;
    EXPECT_EQ(doc.Load(dir / "missing.ini").error, ProfileError::None);
    EXPECT_EQ(doc.Load(dir / "folder").error, ProfileError::ReadFailed);
}

TEST(PrivateProfile, WritesKeyByKeyIntoANewFile) {
    TempDir dir;
    const fs::path file = dir / "Settings.ini";
    ASSERT_TRUE(WritePrivateProfileString("General", "FontSize", "12", file).ok());
    ASSERT_TRUE(WritePrivateProfileString("General", "AnimateButtons", "1", file).ok());
    ASSERT_TRUE(WritePrivateProfileString("Files", "LyricsDir", "/home/u/lyrics", file).ok());
    // Names match regardless of case, so this replaces FontSize in place and keeps its first
    // spelling. A new file gets CRLF ends and a blank line before each added section.
    ASSERT_TRUE(WritePrivateProfileString("general", "fontsize", "0x10", file).ok());
    EXPECT_EQ(ReadBytes(file),
              "[General]\r\nFontSize=0x10\r\nAnimateButtons=1\r\n\r\n"
              "[Files]\r\nLyricsDir=/home/u/lyrics\r\n");
    // "0x10" is read as hexadecimal, giving 16.
    EXPECT_EQ(GetPrivateProfileInt("GENERAL", "FontSize", 0, file), 16);
    EXPECT_EQ(GetPrivateProfileString("Files", "LyricsDir", "", file), "/home/u/lyrics");
    EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<std::string>{"General", "Files"}));
    EXPECT_EQ(GetPrivateProfileKeyNames("General", file),
              (std::vector<std::string>{"FontSize", "AnimateButtons"}));
}

TEST(PrivateProfile, KeepsAUsersFileExceptTheLineWritten) {
    TempDir dir;
    const fs::path file = dir / "UserFilters.ini";
    // The text has a UTF-8 byte-order mark, LF line ends, spaces around "=", a semicolon inside a
    // value and a blank line. Only the Enabled line may change.
    const std::string original =
        "\xEF\xBB\xBF; my sites\n[Filter0]\nUrl = www.example.com ; not a comment\n"
        "Enabled=1\n\n[Filter1]\nUrl=b\n";
    WriteBytes(file, original);
    ASSERT_TRUE(WritePrivateProfileString("filter0", "enabled", "0", file).ok());
    // The mark goes (the file is rewritten in Windows-1252), everything else stays.
    EXPECT_EQ(ReadBytes(file),
              "; my sites\n[Filter0]\nUrl = www.example.com ; not a comment\n"
              "Enabled=0\n\n[Filter1]\nUrl=b\n");
}

TEST(PrivateProfile, RoundTripsWindows1252AndUtf8Files) {
    TempDir dir;
    const fs::path file = dir / "t.ini";
    // A Windows-1252 file keeps its code page while everything fits it...
    WriteBytes(file, "[S]\r\nName=Caf\xE9 \x80\r\n");
    ASSERT_TRUE(WritePrivateProfileString("S", "Other", "na\xC3\xAFve", file).ok());
    EXPECT_EQ(ReadBytes(file), "[S]\r\nName=Caf\xE9 \x80\r\nOther=na\xEFve\r\n");
    // ...and turns into UTF-8 when a character does not, losing none of the old ones.
    ASSERT_TRUE(WritePrivateProfileString("S", "Cyr", "\xD0\x96", file).ok());
    EXPECT_EQ(ReadBytes(file),
              "[S]\r\nName=Caf\xC3\xA9 \xE2\x82\xAC\r\nOther=na\xC3\xAFve\r\nCyr=\xD0\x96\r\n");
    EXPECT_EQ(GetPrivateProfileString("S", "Name", "", file), "Caf\xC3\xA9 \xE2\x82\xAC");
    // Back to Windows-1252 once the wide character is gone.
    ASSERT_TRUE(WritePrivateProfileString("S", "Cyr", "Zh", file).ok());
    EXPECT_EQ(ReadBytes(file), "[S]\r\nName=Caf\xE9 \x80\r\nOther=na\xEFve\r\nCyr=Zh\r\n");
    // Windows-1252 text that would look like UTF-8 on disk is kept as UTF-8.
    ASSERT_TRUE(WritePrivateProfileString("S", "Cyr", "\xC3\x83\xC2\xA9", file).ok());
    EXPECT_EQ(GetPrivateProfileString("S", "Cyr", "", file), "\xC3\x83\xC2\xA9");
    EXPECT_EQ(GetPrivateProfileString("S", "Name", "", file), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(PrivateProfile, SavesAtomicallyKeepingPermissionsAndNoTemporaryFile) {
    TempDir dir;
    const fs::path file = dir / "Settings.ini";
    WriteBytes(file, "[S]\nk=1\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // Saving replaces the file, yet it keeps its 0640 mode, and the folder holds no leftover
    // temporary file.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", file).ok());
    EXPECT_EQ(ModeOf(file), 0640u);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Settings.ini"});

    // A new file gets the usual mode for the umask.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", dir / "new.ini").ok());
    ::umask(mask);
    EXPECT_EQ(ModeOf(dir / "new.ini"), 0644u);

    // A link to the file stays a link; the file it names is replaced.
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real/target.ini", "[S]\nk=1\n");
    fs::create_symlink("real/target.ini", dir / "link.ini");
    // The link stays a link, its target is rewritten, and the target's folder holds no leftover
    // temporary file.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "3", dir / "link.ini").ok());
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(ReadBytes(dir / "real/target.ini"), "[S]\nk=3\n");
    EXPECT_EQ(FolderEntries(dir / "real"), std::vector<std::string>{"target.ini"});
}

TEST(PrivateProfile, ReportsWriteFailuresAndLeavesTheFileAlone) {
    TempDir dir;
    // A missing folder gives WriteFailed with a message naming the path, and no folder is created.
    const ProfileStatus noFolder = WritePrivateProfileString("S", "k", "1", dir / "none/x.ini");
    EXPECT_EQ(noFolder.error, ProfileError::WriteFailed);
    EXPECT_NE(noFolder.message.find("none"), std::string::npos) << noFolder.message;
    EXPECT_FALSE(fs::exists(dir / "none"));

    // A key containing "=" is refused before any file is created.
    const ProfileStatus badKey = WritePrivateProfileString("S", "a=b", "1", dir / "x.ini");
    EXPECT_EQ(badKey.error, ProfileError::InvalidName);
    EXPECT_FALSE(fs::exists(dir / "x.ini"));

    // What permissions stop, played by a user they bind.
    const auto scene = [&]() -> std::string {
        const fs::path locked = dir / "locked";
        fs::create_directory(locked);
        WriteBytes(locked / "a.ini", "[S]\nk=1\n");
        // With mode 0555 nothing can be created in the folder, so the save must fail and leave
        // a.ini and the folder's contents as they were.
        if (::chmod(locked.c_str(), 0555) != 0) {
            return "cannot lock the folder";
        }
        if (WritePrivateProfileString("S", "k", "2", locked / "a.ini").error !=
            ProfileError::WriteFailed) {
            return "a write into a read-only folder did not fail";
        }
        if (ReadBytes(locked / "a.ini") != "[S]\nk=1\n" ||
            FolderEntries(locked) != std::vector<std::string>{"a.ini"}) {
            return "the read-only folder changed";
        }
        ::chmod(locked.c_str(), 0755);

        // A file that cannot be read is never replaced by one holding only the new key.
        const fs::path unreadable = dir / "secret.ini";
        WriteBytes(unreadable, "[S]\nk=1\n");
        // With mode 0200 the file can be written but not read. The write must fail as ReadFailed
        // rather than treat the file as empty and save only j=2 over the existing k=1.
        if (::chmod(unreadable.c_str(), 0200) != 0) {
            return "cannot lock the file";
        }
        if (WritePrivateProfileString("S", "j", "2", unreadable).error !=
            ProfileError::ReadFailed) {
            return "a write to a file that cannot be read did not fail as a read";
        }
        ::chmod(unreadable.c_str(), 0600);
        if (ReadBytes(unreadable) != "[S]\nk=1\n") {
            return "the unreadable file was replaced";
        }
        return {};
    };
    EXPECT_EQ(testing::AsUnprivilegedUser(dir.path(), scene), "");
}

}  // namespace
}  // namespace zelvaro::profile
