#pragma once
// The keys of Settings.ini, each named once. Users' files and the agent depend on these
// texts byte for byte, the misspelled "IncludeSubDirecoriesInSearch" included.

#include <string_view>

namespace zelvaro::settings_keys {

struct Key {
    std::string_view section;
    std::string_view name;
};

inline constexpr Key kFontSize{"General", "FontSize"};
inline constexpr Key kAnimateButtons{"General", "AnimateButtons"};
inline constexpr Key kUseMouseGestures{"General", "UseMouseGestures"};
inline constexpr Key kIncludeSubDirectoriesInSearch{"General", "IncludeSubDirecoriesInSearch"};
inline constexpr Key kLyricsDir{"Files", "LyricsDir"};
// "auto", or the name of the code page that lyric files in no Unicode form are read in.
inline constexpr Key kLegacyCharset{"Files", "LegacyCharset"};
inline constexpr Key kUpdateTimeMs{"Visualization", "UpdateTimeMs"};
inline constexpr Key kScale{"Visualization", "Scale"};
inline constexpr Key kVisRadius{"Visualization", "VisRadius"};
inline constexpr Key kVisEnableBeatDetection{"Visualization", "VisEnableBeatDetection"};
inline constexpr Key kVisStyle{"Visualization", "VisStyle"};
inline constexpr Key kScroll{"Display", "Scroll"};
inline constexpr Key kScrollSmooth{"Display", "ScrollSmooth"};
inline constexpr Key kShowButtons{"Display", "ShowButtons"};
inline constexpr Key kShowVisualization{"Display", "ShowVisualization"};
inline constexpr Key kHighlightLine{"Display", "HighlightLine"};
inline constexpr Key kSearchID3v2{"Lyrics", "SearchID3v2"};
inline constexpr Key kSearchLyrics3{"Lyrics", "SearchLyrics3"};
inline constexpr Key kSearchInternet{"Lyrics", "SearchInternet"};
inline constexpr Key kCloseZelvaroAgentOnExit{"Lyrics", "CloseZelvaroAgentOnExit"};
inline constexpr Key kExcludeTextInBrackets{"Lyrics", "ExcludeTextInBrackets"};

}  // namespace zelvaro::settings_keys
