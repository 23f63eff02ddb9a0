/*
 * Builds the play list from command-line arguments. Each argument goes through Expand, which
 * resolves it with ResolveEntry to a local path and keeps it if it is an ordinary file. For
 * .m3u/.m3u8 files, Expand instead reads the text, splits it with ParseM3uEntries and expands each
 * entry relative to that playlist's directory. One Expansion carries the collected paths, the
 * error lines, the chain of playlists being read and an entry count for the whole build. Because
 * of that, the limits on nesting, self-inclusion and total entries hold across all arguments
 * together.
 */
#include "host/core/playlist/playlist.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "shared/text/percent_encoding.h"
#include "shared/text/text_codec.h"

namespace zelvaro::host {
namespace {

// Arguments sit at depth 0 and each playlist's entries one deeper. A playlist is read only when
// found at depth 0 to 3, so at most four levels of playlists are opened.
constexpr int kMaxPlaylistDepth = 4;
// Entries looked at in one build at most: playlists that list other playlists many
// times each would otherwise multiply into more songs than memory holds.
constexpr std::size_t kMaxPlaylistEntries = 200'000;

// State of one BuildPlaylist call, passed by reference through every recursive Expand.
struct Expansion {
    PlaylistBuild build;
    // The playlists being read, outermost first, as canonical paths.
    std::vector<std::filesystem::path> chain;
    // Counts every entry looked at, including ones rejected afterwards. cut makes the limit's
    // error line appear once.
    std::size_t entries = 0;
    bool cut = false;
};

// "scheme://" with a scheme of letters, digits, '+', '-', '.' starting with a letter.
bool HasScheme(std::string_view s, std::string_view* scheme) {
    // Only the first "://" is considered. A leading "://" is no scheme, and on false *scheme is
    // left as it was.
    const auto colon = s.find("://");
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!(letter || (i > 0 && other))) {
            return false;
        }
    }
    *scheme = s.substr(0, colon);
    return true;
}

// Binary mode keeps the bytes unchanged. The result is false when the file cannot be opened or a
// read error occurs.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    out = std::move(buf).str();
    return !in.bad();
}

void Expand(const std::string& entry, const std::filesystem::path& base, int depth, Expansion& x) {
    PlaylistBuild& build = x.build;
    // The check comes before the increment, so exactly kMaxPlaylistEntries entries are processed.
    // Every later entry is dropped, with a single notice for all of them.
    if (x.entries >= kMaxPlaylistEntries) {
        if (!std::exchange(x.cut, true)) {
            build.errors.push_back("more than " + std::to_string(kMaxPlaylistEntries) +
                                   " entries; the rest is left out");
        }
        return;
    }
    ++x.entries;
    const std::string path = ResolveEntry(entry, base);
    // Empty means a non-file address or a name with a zero byte.
    if (path.empty()) {
        build.errors.push_back("not a local file: " + entry);
        return;
    }
    std::error_code ec;
    // Directories, missing files and failed checks all count as no such file; passing ec keeps the
    // check from throwing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        build.errors.push_back("no such file: " + path);
        return;
    }
    // The decision rests on the name's extension alone.
    if (!IsPlaylistFile(path)) {
        build.paths.push_back(path);
        return;
    }
    // The canonical form lets the loop check match one playlist under different spellings, such as
    // "./a.m3u" and "a.m3u". On error the plain path is used.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    if (ec) {
        canonical = path;
    }
    // Only playlists on the current chain count. The same playlist listed twice side by side is
    // expanded twice; only one inside itself is refused.
    if (std::find(x.chain.begin(), x.chain.end(), canonical) != x.chain.end()) {
        build.errors.push_back("playlist includes itself: " + path);
        return;
    }
    // The self-inclusion check comes first, so a looping playlist gets that error rather than the
    // depth one.
    if (depth >= kMaxPlaylistDepth) {
        build.errors.push_back("playlists nested too deeply: " + path);
        return;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        build.errors.push_back("cannot read playlist: " + path);
        return;
    }
    const auto text = text::DecodeFileBytes(bytes).text;
    // Relative entries resolve against the playlist's own directory, not against cwd.
    const auto dir = std::filesystem::path(path).parent_path();
    // Pushing before the recursion and popping after it keeps only the ancestors of the current
    // entry on the chain.
    x.chain.push_back(canonical);
    for (const auto& e : ParseM3uEntries(text)) {
        Expand(e, dir, depth + 1, x);
    }
    x.chain.pop_back();
}

}  // namespace

bool IsPlaylistFile(std::string_view name) {
    const auto lower = text::AsciiLower(name);
    return lower.ends_with(".m3u") || lower.ends_with(".m3u8");
}

std::vector<std::string> ParseM3uEntries(std::string_view text) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    // The "<=" lets text without a final line break yield its last line. A CRLF pair produces an
    // empty piece between CR and LF, which is skipped.
    while (start <= text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const auto line = text::Trim(text.substr(start, end - start));
        if (!line.empty() && line.front() != '#') {
            entries.emplace_back(line);
        }
        // When end equals the size, start becomes size + 1 and the loop ends.
        start = end + 1;
    }
    return entries;
}

std::string ResolveEntry(std::string_view entry, const std::filesystem::path& base) {
    std::string local;
    std::string_view scheme;
    if (HasScheme(entry, &scheme)) {
        if (!text::EqualsIgnoreAsciiCase(scheme, "file")) {
            return {};
        }
        auto rest = entry.substr(scheme.size() + 3);
        // file://host/path: only an empty host or localhost names this machine.
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos) {
            return {};
        }
        const auto host = rest.substr(0, slash);
        if (!host.empty() && !text::EqualsIgnoreAsciiCase(host, "localhost")) {
            return {};
        }
        // The decoded part keeps its leading slash, so a file address always gives an absolute
        // path. Plain paths are never percent-decoded.
        local = text::PercentDecode(rest.substr(slash));
    } else {
        local = std::string(entry);
    }
    // A "%00" in a file address decodes to a zero byte and is caught here.
    if (local.find('\0') != std::string::npos) {
        return {};  // no file has such a name: the system would stop reading it there
    }
    std::filesystem::path p(local);
    if (p.is_relative()) {
        p = base / p;
    }
    // Folds "." and ".." without touching the disk: base "/m" with entry "../x.mp3" gives
    // "/x.mp3".
    return p.lexically_normal().string();
}

PlaylistBuild BuildPlaylist(const std::vector<std::string>& args,
                            const std::filesystem::path& cwd) {
    Expansion x;
    // Every argument resolves against cwd at depth 0, and all of them share one Expansion.
    for (const auto& arg : args) {
        Expand(arg, cwd, 0, x);
    }
    return std::move(x.build);
}

}  // namespace zelvaro::host
