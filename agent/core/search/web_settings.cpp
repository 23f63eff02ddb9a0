/*
 * Reads the [Web] section of a Settings.ini into WebSettings, keeping each struct default where
 * the file gives nothing.
 */
#include "agent/core/search/web_settings.h"

#include "shared/profile/profile_document.h"

namespace zelvaro {

WebSettings ReadWebSettings(const std::filesystem::path& settingsIni) {
    profile::ProfileDocument doc;
    // An unreadable file gives the defaults, like a missing one.
    (void)doc.Load(settingsIni);
    WebSettings settings;
    const auto read = [&](std::string_view key, std::string& value) {
        if (std::string found = doc.ReadString("Web", key, ""); !found.empty()) {
            value = std::move(found);
        }
    };
    read("SearchEngineHost", settings.SearchEngineHost);
    read("LyricsSiteHost", settings.LyricsSiteHost);
    read("FiltersUpdateUrl", settings.FiltersUpdateUrl);
    read("UserAgent", settings.UserAgent);
    read("LrclibUrl", settings.LrclibUrl);
    const auto readSwitch = [&](std::string_view key, bool& value) {
        // The current value is the fallback, so a missing switch keeps its default; any nonzero
        // number turns it on.
        value = doc.ReadInt("Web", key, value ? 1 : 0) != 0;
    };
    readSwitch("UseLrclib", settings.UseLrclib);
    readSwitch("PreferSynced", settings.PreferSynced);
    return settings;
}

}  // namespace zelvaro
