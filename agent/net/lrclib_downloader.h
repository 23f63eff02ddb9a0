#pragma once
// The downloader for questions to LRCLIB: the page downloader with the limits of an
// answer. A body over kLrclibBodyLimit is cut off after one byte more (and then read
// as too large), 10 s without a byte fail the question, and so does an answer that
// trickles on for 30 s in all. Every request names this program in its User-Agent.

#include <QObject>

#include <memory>

#include "agent/net/page_downloader.h"

namespace zelvaro {

inline constexpr int kLrclibStallTimeoutMs = 10'000;
inline constexpr int kLrclibTimeLimitMs = 30'000;

[[nodiscard]] std::unique_ptr<QtPageDownloader> MakeLrclibDownloader(QObject* parent = nullptr);

}  // namespace zelvaro
