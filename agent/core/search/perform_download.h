#pragma once
// TPerformDownload, the agent's lyrics search. For "Artist - Title" it first asks the
// LRCLIB lyrics database (when it has a downloader for it and the settings allow it;
// lrclib/lrclib_lookup.h), and only when that has nothing it asks the search engine for pages of
// the filter sites, takes the first link to an enabled site from the results page, cuts the lyrics
// out of that page with the site's expression (or follows one link on to the real lyric page),
// tries the next site when a page yields nothing and the next query when the results page has no
// usable link left.
//
// A state machine driven by downloads: every step ends by starting one download (or
// the pause after a results page) and the next step runs when the page has arrived or
// failed. One search at a time; StartSearch begins afresh whatever was under way.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agent/core/lrclib/lrclib_lookup.h"
#include "agent/core/search/search_ports.h"
#include "agent/core/search/web_settings.h"
#include "shared/filters/filter.h"
#include "shared/regex/regex.h"
#include "shared/text/charset.h"

namespace zelvaro {

// What the next page to arrive is.
enum class TDownloadStage {
    ResultsPage = 0,   // the search engine's results page
    LyricPage = 1,     // a page of a filter's site found on the results page
    FollowedPage = 2,  // a page reached by following a link from a lyric page
};

// The search engine's address for one query: the song name quoted as artist and
// title, and the enabled sites from `start` on (the fixed lyrics site excepted).
[[nodiscard]] std::string BuildSearchAddress(const FilterList& filters, std::size_t start,
                                             std::string_view searchName,
                                             const WebSettings& settings);

class TPerformDownload final : public PageDownloadListener {
public:
    // How long the search waits after a results page before reading it.
    static constexpr int kResultsPagePauseMs = 1000;
    // The time all filter expressions together may take over one page. The search runs
    // on the window's thread, and the display's sends wait while it matches; a crafted
    // page yields no lyrics rather than a stalled agent.
    static constexpr std::chrono::milliseconds kPageMatchBudget{300};

    // Filters are read from `agentDirectory` at every search. The search registers
    // itself as the downloader's listener for its lifetime. `pageCharsets`, if given,
    // decodes pages in charsets beyond the built-in ones; it must outlive the search.
    // `lrclibDownloader`, if given, carries the questions to LRCLIB (a downloader of
    // its own, with the limits of an LRCLIB answer); without it the page search is
    // the only source.
    TPerformDownload(std::filesystem::path agentDirectory, WebSettings settings,
                     PageDownloader& downloader, OneShotTimer& pauseTimer, SearchHost& host,
                     const text::CharsetDecoder* pageCharsets = nullptr,
                     PageDownloader* lrclibDownloader = nullptr);
    ~TPerformDownload() override;
    TPerformDownload(const TPerformDownload&) = delete;
    TPerformDownload& operator=(const TPerformDownload&) = delete;

    // Searches `name`; found lyrics are saved under `saveName`, fixed here so that a
    // request arriving meanwhile can never rename this search's file. `lengthSec`, the
    // song's length when known, picks the LRCLIB record of the right recording.
    void StartSearch(std::string name, std::string saveName,
                     std::optional<int> lengthSec = std::nullopt);
    void StartSearch(std::string name) {
        std::string saveName = name;
        StartSearch(std::move(name), std::move(saveName));
    }
    // A page's text as the search reads it, or "Error Connecting" for a failed download.
    void HandlePage(std::string text);

    // The downloader's events.
    [[nodiscard]] bool OnDownloadProgress(std::string_view address,
                                          std::optional<std::uint64_t> total,
                                          std::uint64_t received) override;
    void OnPageArrived(std::string_view body, std::string_view contentType) override;
    void OnDownloadFailed(std::string_view reason) override;

    // The address of one filter's page for this song, from the results page in
    // PageText (the fixed lyrics site's page is built from the name instead).
    [[nodiscard]] std::optional<std::string> LinkForFilter(std::string_view url) const;
    // CurrentExpression, placeholders filled in, matched once against PageText: group
    // 2 if it matched a non-empty text, else group 1 if that did, else the whole match;
    // empty without a match or with an unusable expression.
    [[nodiscard]] std::string ExtractLyrics() const;
    // The 1-based character position in PageText of what ExtractLyrics would give; 0
    // without a match.
    [[nodiscard]] std::size_t LyricsMatchPos() const;

    [[nodiscard]] const FilterList& Filters() const { return filters_; }
    [[nodiscard]] std::size_t FilterIndex() const { return filterIndex_; }
    [[nodiscard]] TDownloadStage Stage() const { return stage_; }
    [[nodiscard]] const std::string& SearchName() const { return searchName_; }
    [[nodiscard]] const std::string& SaveName() const { return saveName_; }
    [[nodiscard]] const std::string& PageText() const { return pageText_; }
    [[nodiscard]] std::size_t QueryStart() const { return queryStart_; }
    [[nodiscard]] const WebSettings& Settings() const { return settings_; }
    // Whether LRCLIB is asked first, and its question in flight.
    [[nodiscard]] bool AsksLrclib() const { return lrclib_ != nullptr && settings_.UseLrclib; }
    [[nodiscard]] bool LrclibBusy() const { return lrclib_ != nullptr && lrclib_->Busy(); }

    // For tests of the extraction rules.
    void SetPageTextForTest(std::string text) { pageText_ = std::move(text); }
    void SetCurrentExpressionForTest(std::string expression) {
        currentExpression_ = std::move(expression);
    }
    void SetSearchNameForTest(std::string name) { searchName_ = std::move(name); }

private:
    struct ChosenGroup {
        std::size_t start = 0;  // byte offsets into PageText
        std::size_t end = 0;
    };
    [[nodiscard]] std::optional<ChosenGroup> MatchCurrentExpression() const;
    [[nodiscard]] bool FixedSiteIn(std::string_view url) const;

    void LrclibAnswered(const LrclibResult& result);
    // The page search of the name set by StartSearch.
    void StartPageSearch();
    void SearchFrom(std::size_t start);
    void ReadResultsPage();
    void LyricPageArrived();
    void FollowedPageArrived();
    // Back to the kept results page, from the next filter on.
    void TryNextFilter(std::string_view statusLine, std::string_view pluginText);
    void NextQuery();
    void Finish(std::string_view extracted);
    void ReportNotFound();
    void Fetch(const std::string& address);
    void StartPageMatchBudget() { matchDeadline_ = Regex::Clock::now() + kPageMatchBudget; }
    // A newer request waits: this search must neither go on nor report anything. The
    // display often sends its next request while a status is being delivered to it,
    // so this is asked again after every send.
    [[nodiscard]] bool Superseded() const { return host_.NewRequestWaiting(); }

    std::filesystem::path agentDirectory_;
    WebSettings settings_;
    PageDownloader& downloader_;
    OneShotTimer& pauseTimer_;
    SearchHost& host_;
    const text::CharsetDecoder* pageCharsets_;
    std::unique_ptr<LrclibLookup> lrclib_;

    FilterList filters_;
    std::size_t filterIndex_ = 0;
    TDownloadStage stage_ = TDownloadStage::ResultsPage;
    std::string currentExpression_;
    std::string searchName_;
    std::string saveName_;
    std::string pageText_;
    std::string resultsPage_;
    std::size_t queryStart_ = 0;
    std::string fetchedAddress_;  // the address of the page being fetched
    // When matching on the current page gives up.
    Regex::Deadline matchDeadline_ = Regex::Deadline::max();
};

}  // namespace zelvaro
