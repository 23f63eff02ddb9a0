/*
 * Runs one lyrics search as a chain of callbacks. StartSearch resets the state and either asks
 * LRCLIB or goes to the page search; SearchFrom builds a query address, Fetch starts its download,
 * and the downloader's events turn each body into text that HandlePage dispatches by stage_. A
 * results page is kept in resultsPage_ and read after a timer pause, its filters tried in turn
 * from filterIndex_; each failed lyric page returns to that kept page, and an exhausted page leads
 * to the next query from a later queryStart_. After every send to the plug-in the search asks
 * Superseded and stops silently when a newer request waits.
 */
#include "agent/core/search/perform_download.h"

#include <algorithm>
#include <cmath>

#include "agent/core/pagetext/page_text.h"
#include "agent/core/pagetext/replace_every.h"
#include "agent/core/search/agent_filters.h"
#include "agent/core/search/search_names.h"
#include "shared/agentlink/agent_status.h"
#include "shared/regex/regex.h"

namespace zelvaro {
namespace {

// The site terms are joined as "site%3Aa.com+OR+site%3Ab.com", the colon percent-encoded;
// kQueryEnd asks for twenty results.
constexpr std::string_view kSiteTerm = "site%3A";
constexpr std::string_view kOrSite = "+OR+site%3A";
constexpr std::string_view kQueryEnd = "&num=20&btnG=Search";
// Artist and title together have fewer words than this on the usual query; the next
// query starts this many filters on, less one per word.
constexpr std::size_t kQueryWordBudget = 11;

// Only the first occurrence changes: "Queen - Bohemian Rhapsody" becomes "Queen%22+%22Bohemian
// Rhapsody" and then "Queen%22+%22Bohemian+Rhapsody".
void ReplaceFirst(std::string& s, std::string_view what, std::string_view with) {
    if (const std::size_t at = s.find(what); at != std::string::npos) {
        s.replace(at, what.size(), with);
    }
}

bool Contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// Whether `url` names the fixed lyrics site in the form that keeps it out of queries.
bool IsFixedSiteWithWww(std::string_view url, const WebSettings& settings) {
    return !settings.LyricsSiteHost.empty() && Contains(url, "www." + settings.LyricsSiteHost);
}

}  // namespace

std::string BuildSearchAddress(const FilterList& filters, std::size_t start,
                               std::string_view searchName, const WebSettings& settings) {
    std::string terms(kSiteTerm);
    // Every enabled filter but the last is written with a trailing separator; the bound "i + 1 <
    // size" also keeps an empty list from underflowing.
    for (std::size_t i = start; i + 1 < filters.size(); ++i) {
        const TFilter& f = filters[i];
        if (f.Enabled && !IsFixedSiteWithWww(f.Url, settings)) {
            terms += f.Url;
            terms += kOrSite;
        }
    }
    // The last filter is checked whatever `start` is. With a, b and c enabled the terms read
    // "site%3Aa+OR+site%3Ab+OR+site%3Ac"; with c disabled the dangling "+OR+site%3A" after b is
    // cut off.
    if (!filters.empty()) {
        const TFilter& last = filters.back();
        if (last.Enabled && !IsFixedSiteWithWww(last.Url, settings)) {
            terms += last.Url;
        } else if (terms.ends_with(kOrSite)) {
            terms.resize(terms.size() - kOrSite.size());
        }
    }
    terms += kQueryEnd;

    std::string name(searchName);
    ReplaceFirst(name, " - ", "%22+%22");
    ReplaceFirst(name, " ", "+");

    // The song name sits between %22 quotes, so artist and title are searched as two phrases
    // before the site terms.
    return EncodeHighBytes("http://" + settings.SearchEngineHost +
                           "/search?hl=en&lr=&ie=ASCII&q=%22" + name + "%22+" + terms);
}

TPerformDownload::TPerformDownload(std::filesystem::path agentDirectory, WebSettings settings,
                                   PageDownloader& downloader, OneShotTimer& pauseTimer,
                                   SearchHost& host, const text::CharsetDecoder* pageCharsets,
                                   PageDownloader* lrclibDownloader)
    : agentDirectory_(std::move(agentDirectory)),
      settings_(std::move(settings)),
      downloader_(downloader),
      pauseTimer_(pauseTimer),
      host_(host),
      pageCharsets_(pageCharsets) {
    // The listener stays registered until the destructor clears it.
    downloader_.SetListener(this);
    // Without a second downloader lrclib_ stays null, and AsksLrclib is then false whatever the
    // settings say.
    if (lrclibDownloader != nullptr) {
        lrclib_ = std::make_unique<LrclibLookup>(*lrclibDownloader, host_);
    }
}

// The timer is stopped and the lookup destroyed before the listener is cleared, because the
// pause's callback and the LRCLIB callback both capture this.
TPerformDownload::~TPerformDownload() {
    pauseTimer_.Stop();
    lrclib_.reset();
    downloader_.SetListener(nullptr);
}

void TPerformDownload::StartSearch(std::string name, std::string saveName,
                                   std::optional<int> lengthSec) {
    // Nothing of an earlier search may run on into this one.
    pauseTimer_.Stop();
    if (downloader_.Busy()) {
        downloader_.Cancel();
    }
    if (lrclib_) {
        lrclib_->Cancel();
    }
    // Each search starts over at the first filter and expects a results page first.
    filterIndex_ = 0;
    searchName_ = std::move(name);
    saveName_ = std::move(saveName);
    stage_ = TDownloadStage::ResultsPage;
    if (!AsksLrclib()) {
        StartPageSearch();
        return;
    }
    host_.SetStatusLine(agentlink::kAskingLrclib);
    host_.SendToPlugin(agentlink::kAskingLrclib);
    // The status send may have let a newer request in; the question is not asked then.
    if (Superseded()) {
        return;
    }
    // The answer comes back through LrclibAnswered, which may fall back to the page search.
    lrclib_->Ask(settings_.LrclibUrl, LrclibQueryOf(searchName_, lengthSec), settings_.PreferSynced,
                 [this](const LrclibResult& r) { LrclibAnswered(r); });
}

void TPerformDownload::LrclibAnswered(const LrclibResult& result) {
    switch (result.kind) {
        case LrclibResultKind::Synced:
        case LrclibResultKind::Plain: {
            // Synced and plain lyrics are saved alike, differing only in status text and in the
            // file extension LrclibFileExtension gives.
            const std::string_view found = result.kind == LrclibResultKind::Synced
                                               ? agentlink::kFoundSyncedLyrics
                                               : agentlink::kFoundPlainLyrics;
            host_.SetStatusLine(found);
            host_.SendToPlugin(found);
            if (Superseded()) {
                return;
            }
            host_.LyricsFound({.text = result.lyrics,
                               .saveName = saveName_,
                               .extension = std::string(LrclibFileExtension(result.kind)),
                               .origin = LyricsOrigin::Lrclib});
            host_.SendToPlugin(agentlink::kDone);
            host_.SearchFinished(SearchOutcome::Done);
            return;
        }
        // An instrumental record ends the search as not found without trying the page search.
        case LrclibResultKind::Instrumental:
            host_.SetStatusLine(agentlink::kInstrumental);
            host_.SendToPlugin(agentlink::kInstrumental);
            if (Superseded()) {
                return;
            }
            ReportNotFound();
            return;
        case LrclibResultKind::Nothing:
            // The reason is shown only on the status line; the plug-in gets the bare text.
            host_.SetStatusLine(std::string(agentlink::kNotOnLrclib) + " (" + result.why + ")");
            host_.SendToPlugin(agentlink::kNotOnLrclib);
            if (Superseded()) {
                return;
            }
            StartPageSearch();
            return;
    }
}

void TPerformDownload::StartPageSearch() {
    host_.SetStatusLine("Searching..");
    // The filter files are read again at every page search, so edits to them take effect on the
    // next song; an empty list ends the search at once.
    filters_ = LoadFilters(agentDirectory_);
    if (filters_.empty()) {
        ReportNotFound();
        return;
    }
    SearchFrom(0);
}

void TPerformDownload::SearchFrom(std::size_t start) {
    // queryStart_ is set before the bounds check so that NextQuery always steps on from the start
    // of the last query.
    queryStart_ = start;
    if (start >= filters_.size()) {
        ReportNotFound();
        return;
    }
    const std::string address = BuildSearchAddress(filters_, start, searchName_, settings_);
    stage_ = TDownloadStage::ResultsPage;
    host_.SetStatusLine("Searching..");
    host_.SendToPlugin(agentlink::kSearching);
    if (Superseded()) {
        return;
    }
    Fetch(address);
}

bool TPerformDownload::FixedSiteIn(std::string_view url) const {
    return !settings_.LyricsSiteHost.empty() && Contains(url, settings_.LyricsSiteHost);
}

std::optional<std::string> TPerformDownload::LinkForFilter(std::string_view url) const {
    if (FixedSiteIn(url)) {
        return FixedSiteLink(settings_.LyricsSiteHost, searchName_);
    }
    return FindResultsLink(pageText_, url, matchDeadline_);
}

// pageText_ is replaced before dispatch, so every extraction step reads the page that just
// arrived.
void TPerformDownload::HandlePage(std::string text) {
    pageText_ = std::move(text);
    switch (stage_) {
        case TDownloadStage::ResultsPage:
            // A failed download arrives here as exactly this text; only in the ResultsPage stage
            // does it end the search.
            if (pageText_ == agentlink::kErrorConnecting) {
                host_.SendToPlugin(agentlink::kErrorConnecting);
                host_.SearchFinished(SearchOutcome::ErrorConnecting);
                return;
            }
            // Kept so TryNextFilter can read the same results page again for the next filter.
            resultsPage_ = pageText_;
            host_.SetStatusLine("Google found");
            // A pause, not a sleep: the window keeps answering meanwhile.
            pauseTimer_.Start(kResultsPagePauseMs, [this] { ReadResultsPage(); });
            return;
        case TDownloadStage::LyricPage:
            LyricPageArrived();
            return;
        case TDownloadStage::FollowedPage:
            FollowedPageArrived();
            return;
    }
}

// The scan starts at filterIndex_, not at 0, so filters already tried on this results page are
// skipped.
void TPerformDownload::ReadResultsPage() {
    // The pause may end while a new request waits to replace this search.
    if (Superseded()) {
        return;
    }
    // Each page gets a fresh budget shared by every expression matched against it.
    StartPageMatchBudget();
    std::optional<std::string> link;
    bool builtFromName = false;
    while (filterIndex_ < filters_.size()) {
        const TFilter& f = filters_[filterIndex_];
        if (f.Enabled) {
            link = LinkForFilter(f.Url);
            if (link) {
                // filterIndex_ stays on the filter that gave the link; the later stages read that
                // filter's expressions and URL.
                builtFromName = FixedSiteIn(f.Url);
                break;
            }
        }
        ++filterIndex_;
    }
    if (!link) {
        NextQuery();
        return;
    }
    host_.SendToPlugin(*link);
    if (Superseded()) {
        return;
    }
    host_.SetStatusLine(*link + "....");
    stage_ = TDownloadStage::LyricPage;
    currentExpression_ = filters_[filterIndex_].RegExpr;
    // A link made from the song name goes out in the search's code page, as the search
    // address does; one found on the results page is sent as the page wrote it.
    Fetch(builtFromName ? EncodeHighBytes(*link) : *link);
}

// The primary expression is tried first; if it yields nothing, the secondary one only marks where
// to look for a link to the real lyric page.
void TPerformDownload::LyricPageArrived() {
    StartPageMatchBudget();
    host_.SetStatusLine("Main lyric page done");
    const TFilter& filter = filters_[filterIndex_];
    currentExpression_ = filter.RegExpr;
    const std::string lyrics = ExtractLyrics();
    if (LooksLikeLyrics(lyrics)) {
        host_.SetStatusLine("Lyrics Found!");
        Finish(lyrics);
        return;
    }
    currentExpression_ = filter.RegExprSecondary;
    std::optional<std::string> link;
    // pos counts characters before the match plus one, so `before` is converted back to bytes and
    // reaches one character into the match; 0 means no match and no link.
    if (const std::size_t pos = LyricsMatchPos(); pos > 0) {
        const std::string_view before(pageText_.data(), BytesOfCharacters(pageText_, pos));
        link = FindLinkBefore(before, fetchedAddress_);
    }
    if (link && (Contains(*link, "http://") || Contains(*link, "www."))) {
        host_.SetStatusLine("Following Link..");
        host_.SendToPlugin(agentlink::kFollowingLink);
        if (Superseded()) {
            return;
        }
        stage_ = TDownloadStage::FollowedPage;
        Fetch(*link);
        return;
    }
    TryNextFilter("Trying next search engine..", agentlink::kTryingNextSeachEngine);
}

// Only the primary expression is applied here, and no further link is followed from a followed
// page.
void TPerformDownload::FollowedPageArrived() {
    StartPageMatchBudget();
    currentExpression_ = filters_[filterIndex_].RegExpr;
    const std::string lyrics = ExtractLyrics();
    if (LooksLikeLyrics(lyrics)) {
        host_.SetStatusLine("Found");
        Finish(lyrics);
        return;
    }
    TryNextFilter("trying next search engine..", agentlink::kTryingNextSearchEngine);
}

// Re-handling the kept page goes through the ResultsPage case again, so the pause runs before
// ReadResultsPage scans from the next filter.
void TPerformDownload::TryNextFilter(std::string_view statusLine, std::string_view pluginText) {
    ++filterIndex_;
    stage_ = TDownloadStage::ResultsPage;
    host_.SetStatusLine(statusLine);
    host_.SendToPlugin(pluginText);
    if (Superseded()) {
        return;
    }
    HandlePage(resultsPage_);
}

// For "Queen - Bohemian Rhapsody" the artist has one word and the title two, so the step is 11 - 3
// = 8: a query from filter 0 is followed by one from filter 8.
void TPerformDownload::NextQuery() {
    const std::size_t words = SplitQuotedWords(ArtistOf(searchName_)).size() +
                              SplitQuotedWords(TitleOf(searchName_)).size();
    // With 11 words or more the plain rule would stand still or step back and query the
    // same sites for ever; every next query moves on by one filter at least.
    const std::size_t step = words < kQueryWordBudget ? kQueryWordBudget - words : 1;
    const std::size_t start = queryStart_ + step;
    // The new results page is scanned from its first site.
    filterIndex_ = start;
    SearchFrom(start);
}

std::optional<TPerformDownload::ChosenGroup> TPerformDownload::MatchCurrentExpression() const {
    // The placeholders are filled literally with the song name and its artist and title parts
    // before the expression is compiled, at every call.
    std::string expression = currentExpression_;
    ReplaceEvery(expression, "%Song%", searchName_);
    ReplaceEvery(expression, "%Artist%", ArtistOf(searchName_));
    ReplaceEvery(expression, "%Title%", TitleOf(searchName_));
    const Regex regex(expression);
    // The deadline was set by StartPageMatchBudget for the whole page, so later matches on it get
    // what earlier ones left.
    const MatchResult result = regex.Match(pageText_, 0, matchDeadline_);
    if (!result.matched()) {
        return std::nullopt;
    }
    const RegexMatch& m = result.match;
    // Group 2 wins over group 1, which wins over the whole match; an empty group counts as no
    // group.
    for (const std::size_t group : {std::size_t{2}, std::size_t{1}}) {
        if (m.GroupMatched(group) && m.groups[group].length() > 0) {
            return ChosenGroup{m.groups[group].start, m.groups[group].end};
        }
    }
    return ChosenGroup{m.groups[0].start, m.groups[0].end};
}

std::string TPerformDownload::ExtractLyrics() const {
    const auto group = MatchCurrentExpression();
    if (!group) {
        return {};
    }
    // The offsets are bytes, so the substring is cut straight from pageText_.
    return pageText_.substr(group->start, group->end - group->start);
}

std::size_t TPerformDownload::LyricsMatchPos() const {
    const auto group = MatchCurrentExpression();
    if (!group) {
        return 0;
    }
    // Characters, not bytes, are counted, and the +1 keeps 0 free to mean no match.
    return CharacterCount(std::string_view(pageText_).substr(0, group->start)) + 1;
}

void TPerformDownload::Finish(std::string_view extracted) {
    // The source URL is that of the filter that gave the lyrics, after a dashed separator line.
    const std::string text = CleanLyricText(extracted) + "\r\n-----------\r\nDownloaded from " +
                             filters_[filterIndex_].Url;
    host_.LyricsFound({.text = text,
                       .saveName = saveName_,
                       .extension = ".lrc",
                       .origin = LyricsOrigin::PageSearch});
    host_.SendToPlugin(agentlink::kDone);
    host_.SearchFinished(SearchOutcome::Done);
}

void TPerformDownload::ReportNotFound() {
    host_.StopAnimation();
    host_.SetStatusLine("Not Found");
    host_.SendToPlugin(agentlink::kNotFound);
    host_.SearchFinished(SearchOutcome::NotFound);
}

void TPerformDownload::Fetch(const std::string& address) {
    // Kept for FindLinkBefore, which gets it along with the text before the match.
    fetchedAddress_ = address;
    downloader_.Start(address);
}

bool TPerformDownload::OnDownloadProgress(std::string_view address,
                                          std::optional<std::uint64_t> total,
                                          std::uint64_t received) {
    if (Superseded()) {
        return false;
    }
    // A download from the search engine shows a generic status; any other shows its address.
    if (Contains(address, settings_.SearchEngineHost)) {
        host_.SetStatusLine("Searching link..");
    } else {
        host_.SetStatusLine("Searching..[" + std::string(address) + "]");
    }
    // For 3 of 8 bytes 37.5 rounds to 38, for 1 of 8 12.5 rounds to 12.
    if (total && *total > 0) {
        // Halves round to even, as the default floating-point rounding does.
        const int percent = static_cast<int>(
            std::nearbyint(static_cast<double>(received) / static_cast<double>(*total) * 100.0));
        host_.SetProgress(percent, "[" + std::to_string(percent) + "%]");
        host_.SendToPlugin(std::to_string(percent) + "%");
    } else {
        const std::string text = std::to_string(received) + "/?";
        host_.SetProgress(0, text);
        host_.SendToPlugin(text);
    }
    // A request that arrived during the send stops the download here: the page must
    // not be read, let alone saved, as the answer to the new request.
    return !Superseded();
}

void TPerformDownload::OnPageArrived(std::string_view body, std::string_view contentType) {
    if (Superseded()) {
        return;  // the waiting request's search starts next
    }
    host_.SetProgress(0, "[0%]");
    // Without pageCharsets_ only the built-in charsets are decoded.
    HandlePage(PageTextFromBody(body, contentType, pageCharsets_));
}

void TPerformDownload::OnDownloadFailed(std::string_view /*reason*/) {
    if (Superseded()) {
        return;
    }
    host_.StopAnimation();
    host_.SetStatusLine("Error Connecting");
    host_.SetProgress(0, "[0%]");
    // In the LyricPage or FollowedPage stage this text goes through the filter's expressions like
    // a page, and the next filter is tried if they yield no lyrics.
    HandlePage(std::string(agentlink::kErrorConnecting));
}

}  // namespace zelvaro
