#pragma once
// The status strings the agent sends to the display, and the display's own word for a
// missing agent. The display reacts to some of them by exact comparison ("Done",
// "Not Found", "Error Connecting"), and users read all of them, so they are spelled
// here once for both programs, the old misspelling included.

#include <string_view>

namespace zelvaro::agentlink {

inline constexpr std::string_view kCancellingPrevRequest = "Cancelling prev request..";
inline constexpr std::string_view kSearching = "Searching..";
inline constexpr std::string_view kFollowingLink = "Following link..";
// A first lyric page held neither lyrics nor a link. The display shows it as is, and
// the misspelling has always been part of what users see.
inline constexpr std::string_view kTryingNextSeachEngine = "Trying next seach engine..";
inline constexpr std::string_view kTryingNextSearchEngine = "Trying next search engine..";
inline constexpr std::string_view kCannotSaveFile = "Cannot save file";
inline constexpr std::string_view kDone = "Done";
inline constexpr std::string_view kNotFound = "Not Found";
inline constexpr std::string_view kErrorConnecting = "Error Connecting";
inline constexpr std::string_view kAgentClosed = "Zelvaro Agent Closed";
// The lyrics database is asked before the page search, and says how it answered.
inline constexpr std::string_view kAskingLrclib = "Asking LRCLIB";
inline constexpr std::string_view kFoundSyncedLyrics = "Found synced lyrics";
inline constexpr std::string_view kFoundPlainLyrics = "Found plain lyrics";
inline constexpr std::string_view kNotOnLrclib = "Not on LRCLIB";
// LRCLIB knows the song as one without words: "Not Found" follows, no page search.
inline constexpr std::string_view kInstrumental = "Instrumental";

// Shown by the display when no agent answered; while the status label holds this text
// the display does not broadcast for agents again.
inline constexpr std::string_view kAgentNotRunning = "[ZelvaroAgent not running]";
// Shown by the display while its request is out.
inline constexpr std::string_view kDownloading = "Downloading..";

}  // namespace zelvaro::agentlink
