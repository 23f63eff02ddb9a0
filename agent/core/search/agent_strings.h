#pragma once
// The strings the agent sends to the plug-in. The plug-in reacts to some of them by
// exact comparison ("Done", "Not Found", "Error Connecting"), so they are spelled here
// once, misspelling included.

#include <string_view>

namespace zelvaro::agent {

inline constexpr std::string_view kCancellingPrevRequest = "Cancelling prev request..";
inline constexpr std::string_view kSearching = "Searching..";
inline constexpr std::string_view kFollowingLink = "Following link..";
// A first lyric page held neither lyrics nor a link. The plug-in shows it as is, and
// the misspelling has always been part of what users see.
inline constexpr std::string_view kTryingNextSeachEngine = "Trying next seach engine..";
inline constexpr std::string_view kTryingNextSearchEngine = "Trying next search engine..";
inline constexpr std::string_view kCannotSaveFile = "Cannot save file";
inline constexpr std::string_view kDone = "Done";
inline constexpr std::string_view kNotFound = "Not Found";
inline constexpr std::string_view kErrorConnecting = "Error Connecting";
inline constexpr std::string_view kAgentClosed = "Zelvaro Agent Closed";

}  // namespace zelvaro::agent
