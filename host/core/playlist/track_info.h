#pragma once
// What the player shows for a song file: its title "Artist - Title" from the file's
// tags (TagLib), else its file name, and its length when the tags know it.

#include <string>

namespace zelvaro::host {

struct TrackInfo {
    std::string title;  // display title, never empty for an existing path
    int lengthMs = -1;  // from the file's audio properties; -1 when unknown
};

// Reads the tags of one file. Never throws: an unreadable or unknown file gives its
// file name and an unknown length.
// The title is "Artist - Title" when both tags are set, the title alone when only it
// is set, else the file name with its extension.
[[nodiscard]] TrackInfo ReadTrackInfo(const std::string& path);

}  // namespace zelvaro::host
