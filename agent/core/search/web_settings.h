#pragma once
// The agent's web settings: section [Web] of the agent folder's Settings.ini.
//
//   SearchEngineHost  host (and ":port") of the search engine; "www.google.com"
//   LyricsSiteHost    host of the lyrics site whose pages are built from the song name
//                     instead of searched; empty: no site is treated so
//   FiltersUpdateUrl  address of a fresh Filters.ini; empty: no update
//   UserAgent         User-Agent of every request; "ZelvaroAgent/<version>"
//
// A missing or empty value takes the default.

#include <filesystem>
#include <string>

namespace zelvaro {

struct WebSettings {
    std::string SearchEngineHost = "www.google.com";
    std::string LyricsSiteHost;
    std::string FiltersUpdateUrl;
    std::string UserAgent = "ZelvaroAgent/" ZELVARO_VERSION;
};

[[nodiscard]] WebSettings ReadWebSettings(const std::filesystem::path& settingsIni);

}  // namespace zelvaro
