/*
 * Builds the page downloader for LRCLIB questions with its User-Agent and answer limits.
 */
#include "agent/net/lrclib_downloader.h"

#include "agent/core/lrclib/lrclib_client.h"

namespace zelvaro {

std::unique_ptr<QtPageDownloader> MakeLrclibDownloader(QObject* parent) {
    return std::make_unique<QtPageDownloader>(
        LrclibUserAgent(),
        QtPageDownloader::Limits{.byteLimit = kLrclibBodyLimit + 1,
                                 .stallTimeoutMs = kLrclibStallTimeoutMs,
                                 .pageTimeLimitMs = kLrclibTimeLimitMs},
        parent);
}

}  // namespace zelvaro
