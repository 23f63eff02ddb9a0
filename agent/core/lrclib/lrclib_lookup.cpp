/*
 * Runs one LRCLIB question at a time. Ask stores the song's length and the preference, clears the
 * last status and starts the downloader. The downloader's events then deliver the status, the body
 * or a failure, and Finish hands the result to the stored callback once. Finish skips the callback
 * when it was cleared or a newer request waits.
 */
#include "agent/core/lrclib/lrclib_lookup.h"

#include <utility>

namespace zelvaro {

LrclibLookup::LrclibLookup(PageDownloader& downloader, SearchHost& host)
    : downloader_(downloader), host_(host) {
    downloader_.SetListener(this);
}

LrclibLookup::~LrclibLookup() {
    downloader_.SetListener(nullptr);
}

void LrclibLookup::Ask(const std::string& baseUrl, const LrclibQuery& query, bool preferSynced,
                       Done done) {
    // Clearing the old callback first means an answer still arriving for the previous question
    // finds no callback in Finish and is dropped.
    Cancel();
    address_ = LrclibAddress(baseUrl, query);
    lengthSec_ = query.lengthSec;
    preferSynced_ = preferSynced;
    // Without this, a status left from the previous transfer would be read as this answer's.
    status_.reset();
    done_ = std::move(done);
    downloader_.Start(address_);
}

void LrclibLookup::Cancel() {
    done_ = nullptr;
    if (downloader_.Busy()) {
        downloader_.Cancel();
    }
}

bool LrclibLookup::OnDownloadProgress(std::string_view /*address*/,
                                      std::optional<std::uint64_t> /*total*/,
                                      std::uint64_t /*received*/) {
    // The answer to an older request must not become the newer one's.
    if (host_.NewRequestWaiting()) {
        done_ = nullptr;
        return false;
    }
    return true;
}

void LrclibLookup::OnPageArrived(std::string_view body, std::string_view /*contentType*/) {
    Finish(ReadLrclibAnswer(status_, body, lengthSec_, preferSynced_));
}

void LrclibLookup::OnDownloadFailed(std::string_view reason) {
    Finish({.kind = LrclibResultKind::Nothing, .lyrics = {}, .why = std::string(reason)});
}

void LrclibLookup::Finish(const LrclibResult& result) {
    // Taking the callback out before calling it lets it run at most once, even if another event
    // reaches Finish later.
    Done done = std::exchange(done_, nullptr);
    if (!done || host_.NewRequestWaiting()) {
        return;
    }
    done(result);
}

}  // namespace zelvaro
