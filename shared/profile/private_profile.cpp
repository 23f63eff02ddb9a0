/*
 * Turns each profile call into one short-lived ProfileDocument: every read loads through
 * LoadForReading and asks one question, and the write loads, changes one key and saves, returning
 * at the first step that fails.
 */
#include "shared/profile/private_profile.h"

namespace zelvaro::profile {
namespace {

// Load's status is dropped, and Load empties the document before reading, so a read failure looks
// exactly like a missing file.
ProfileDocument LoadForReading(const std::filesystem::path& file) {
    ProfileDocument doc;
    (void)doc.Load(file);  // an unreadable file reads as an empty one
    return doc;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue,
                                    const std::filesystem::path& file) {
    return LoadForReading(file).ReadString(section, key, defaultValue);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
                         const std::filesystem::path& file) {
    return LoadForReading(file).ReadInt(section, key, defaultValue);
}

std::vector<std::string> GetPrivateProfileSectionNames(const std::filesystem::path& file) {
    return LoadForReading(file).SectionNames();
}

std::vector<std::string> GetPrivateProfileKeyNames(std::string_view section,
                                                   const std::filesystem::path& file) {
    return LoadForReading(file).KeyNames(section);
}

ProfileStatus WritePrivateProfileString(std::string_view section, std::string_view key,
                                        std::string_view value, const std::filesystem::path& file) {
    ProfileDocument doc;
    // Unlike the reads, a failed load stops here, so Save never runs and the existing file is not
    // overwritten by a document holding only the new key.
    if (ProfileStatus loaded = doc.Load(file); !loaded.ok()) {
        return loaded;
    }
    if (ProfileStatus changed = doc.WriteString(section, key, value); !changed.ok()) {
        return changed;
    }
    return doc.Save(file);
}

}  // namespace zelvaro::profile
