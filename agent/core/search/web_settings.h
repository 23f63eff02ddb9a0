#pragma once
// The agent's web settings: section [Web] of the agent folder's Settings.ini.
//
//   SearchEngineHost  host (and ":port") of the search engine; "www.google.com"
//   LyricsSiteHost    host of the lyrics site whose pages are built from the song name
//                     instead of searched; empty: no site is treated so
//   FiltersUpdateUrl  address of a fresh Filters.ini; empty: no update
//   UserAgent         User-Agent of every page request; "ZelvaroAgent/<version>"
//   UseLrclib         1: ask the LRCLIB lyrics database before the page search; 0: not
//   LrclibUrl         the LRCLIB service's address; "https://lrclib.net"
//   PreferSynced      1: from LRCLIB, time-stamped lyrics before plain ones; 0: plain first
//
// A missing or empty value takes the default; a switch that is no number too.

#include <filesystem>
#include <string>

namespace zelvaro {

struct WebSettings {
    std::string SearchEngineHost = "www.google.com";
    std::string LyricsSiteHost;
    std::string FiltersUpdateUrl;
    std::string UserAgent = "ZelvaroAgent/" ZELVARO_VERSION;
    bool UseLrclib = true;
    std::string LrclibUrl = "https://lrclib.net";
    bool PreferSynced = true;
};

[[nodiscard]] WebSettings ReadWebSettings(const std::filesystem::path& settingsIni);

}  // namespace zelvaro
