#include "plugin/core/lookup/song_name.h"

#include <system_error>

#include "plugin/core/tags/mp3_tag.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t at = s.find(from); at != std::string::npos;
         at = s.find(from, at + to.size())) {
        s.replace(at, from.size(), to);
    }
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
        // Each "(" pairs with the first ")" after it. A ")" before the first "(" is no
        // closing bracket and stays, so the removal always moves on and ends.
        for (;;) {
            const std::size_t open = s.find('(');
            const std::size_t close = open == std::string::npos ? open : s.find(')', open);
            if (close == std::string::npos) {
                break;
            }
            s.erase(open, close - open + 1);
        }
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
