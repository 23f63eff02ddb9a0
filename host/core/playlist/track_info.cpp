/*
 * Reads a song's artist, title and length with TagLib and builds its display title from them,
 * falling back on the file name. An exception thrown while reading leaves whatever was already
 * read and skips the rest.
 */
#include "host/core/playlist/track_info.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <filesystem>

#include "shared/text/text_codec.h"

namespace zelvaro::host {
namespace {

// Tag text as one line: control characters (line breaks in a tag) become blanks.
std::string OneLine(const TagLib::String& s) {
    // to8Bit(true) gives UTF-8. Trimming first drops blanks and line breaks at the ends, then each
    // control byte left inside becomes one blank.
    std::string out(text::Trim(s.to8Bit(true)));
    for (char& c : out) {
        if (text::IsBlankOrControl(c)) {
            c = ' ';
        }
    }
    return out;
}

}  // namespace

TrackInfo ReadTrackInfo(const std::string& path) {
    TrackInfo info;
    std::string artist;
    std::string title;
    try {
        // true asks for the audio properties as well as the tags; Average sets how precisely
        // TagLib reads them.
        TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Average);
        if (!ref.isNull()) {
            if (const auto* tag = ref.tag()) {
                artist = OneLine(tag->artist());
                title = OneLine(tag->title());
            }
            if (const auto* props = ref.audioProperties()) {
                // A length of 0 or less keeps -1, meaning unknown.
                if (props->lengthInMilliseconds() > 0) {
                    info.lengthMs = props->lengthInMilliseconds();
                }
            }
        }
    } catch (...) {
        // A file TagLib cannot read simply has no tags.
    }
    // Artist "A" with title "B" gives "A - B". An artist without a title falls through to the file
    // name.
    if (!artist.empty() && !title.empty()) {
        info.title = artist + " - " + title;
    } else if (!title.empty()) {
        info.title = title;
    } else {
        info.title = std::filesystem::path(path).filename().string();
    }
    return info;
}

}  // namespace zelvaro::host
