#include "plugin/core/lookup/song_name.h"

#include <system_error>
#include <utility>

#include "plugin/core/tags/mp3_tag.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// In one pass: a title tag can be megabytes long, and replacing in place would move
// the rest of it at every match.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t done = 0;
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, done)) {
        out.append(s, done, at - done);
        out.append(to);
        done = at + from.size();
    }
    out.append(s, done);
    s = std::move(out);
}

// Each "(" pairs with the first ")" after it, and the pair goes with what it encloses.
// A ")" before the first "(" is no closing bracket and stays, and so does a "(" that
// no ")" follows. One pass, as above.
void RemoveBracketedText(std::string& s) {
    std::string out;
    out.reserve(s.size());
    std::size_t done = 0;
    for (;;) {
        const std::size_t open = s.find('(', done);
        const std::size_t close = open == std::string::npos ? open : s.find(')', open);
        if (close == std::string::npos) {
            break;
        }
        out.append(s, done, open - done);
        done = close + 1;
    }
    out.append(s, done);
    s = std::move(out);
}

// "Artist - Title", or the title alone when the artist is blank.
std::string JoinName(std::string_view artist, std::string_view title) {
    artist = text::Trim(artist);
    title = text::Trim(title);
    if (artist.empty()) {
        return std::string(title);
    }
    return std::string(artist) + " - " + std::string(title);
}

}  // namespace

std::string CleanSongName(std::string_view name, bool excludeTextInBrackets) {
    std::string s(name);
    ReplaceAll(s, "_", " ");
    ReplaceAll(s, "%20", " ");
    for (const char c : {'?', '*', '/', '\\', ':', '|', '<', '>', '"'}) {
        std::erase(s, c);
    }
    if (s.size() >= 4 && text::AsciiLower(std::string_view(s).substr(s.size() - 4)) == ".mp3") {
        s.resize(s.size() - 4);
    }
    if (excludeTextInBrackets) {
        RemoveBracketedText(s);
    }
    return std::string(text::Trim(s));
}

std::string GetSongName(const TMp3Tag& tags, const std::filesystem::path& songFile,
                        std::string_view playerTitle, bool excludeTextInBrackets) {
    std::error_code ec;
    if (songFile.empty() || !std::filesystem::is_regular_file(songFile, ec)) {
        return CleanSongName(text::Trim(playerTitle), excludeTextInBrackets);
    }
    const std::optional<SongTitleTags> read = tags.ReadSongTitleTags(songFile);
    if (!read) {
        return CleanSongName(playerTitle, excludeTextInBrackets);
    }
    if (!text::Trim(read->id3v2Title).empty()) {
        return CleanSongName(JoinName(read->id3v2LeadArtist.value_or(""), read->id3v2Title),
                             excludeTextInBrackets);
    }
    if (!text::Trim(read->id3v1Title).empty()) {
        return CleanSongName(JoinName(read->id3v1Artist, read->id3v1Title), excludeTextInBrackets);
    }
    return CleanSongName(playerTitle, excludeTextInBrackets);
}

}  // namespace zelvaro
