// zelvaro-lyrics show | find | tags | name: the plug-in's own lyric reading, lookup
// and naming, for users who manage a lyric library from a shell.

#include "tools/lyrics/local_commands.h"

#include <algorithm>
#include <iostream>

#include "plugin/core/lookup/lyric_file_index.h"
#include "plugin/core/lookup/song_name.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/settings/settings_keys.h"
#include "plugin/core/tags/mp3_tag.h"
#include "shared/profile/profile_document.h"
#include "shared/text/legacy_charset.h"
#include "tools/lyrics/commands.h"
#include "tools/lyrics/json_text.h"
#include "tools/lyrics/plugins_folder.h"

namespace zelvaro::tools {
namespace {

// Exit statuses of find; the other local commands exit 0 on success or 2 on error.
constexpr int kFound = 0;
constexpr int kNotFound = 1;

// LyricsSource::None, and any value outside the enum, print as "none".
std::string SourceName(LyricsSource s) {
    switch (s) {
        case LyricsSource::File:
            return "file";
        case LyricsSource::Id3v2:
            return "id3v2";
        case LyricsSource::Lyrics3:
            return "lyrics3";
        case LyricsSource::None:
            break;
    }
    return "none";
}

// Writes only the "lines" member, with no braces; the caller writes the rest of the object and the
// comma before it.
void PrintLinesJson(const TTextLyrics& lyrics) {
    std::cout << "\"lines\": [";
    for (std::size_t i = 0; i < lyrics.Lines().size(); ++i) {
        const auto& line = lyrics.Lines()[i];
        std::cout << (i ? ", " : "") << "{\"time_ms\": " << line.TimeMs
                  << ", \"text\": " << JsonString(line.Text) << "}";
    }
    std::cout << "]";
}

// One "time<TAB>text" line per lyric line, with the text written as it is.
void PrintLinesText(const TTextLyrics& lyrics) {
    std::cout << "has time stamps: " << (lyrics.HasTimestamps ? "yes" : "no") << "\n";
    for (const auto& line : lyrics.Lines()) {
        std::cout << line.TimeMs << "\t" << line.Text << "\n";
    }
}

// Every log entry of the readers goes to standard error, as the plug-in's log would.
LogFunction StderrLog() {
    return [](std::string_view where, std::string_view what) {
        std::cerr << "zelvaro-lyrics: " << where << ": " << what << "\n";
    };
}

// The error_code form does not throw; a missing path and a directory are both refused, with exit
// 2.
bool RequireFile(const std::string& path, int& status) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        status = CommandError("no such file: " + path);
        return false;
    }
    return true;
}

}  // namespace

// Unlike UsageError, prints no usage text; still exit status 2.
int CommandError(const std::string& message) {
    std::cerr << "zelvaro-lyrics: " << message << "\n";
    return kUsageError;
}

// Any argument not starting with "--" is positional, "-h" included. Only the exact names in
// allowed are accepted, so --plugins-dir=DIR is not. Every option but --json takes the next
// argument as its value, even one starting with "--". A repeated option keeps its last value.
std::optional<LocalOptions> ParseLocalOptions(const std::vector<std::string>& args,
                                              const std::vector<std::string>& allowed,
                                              int& status) {
    LocalOptions o;
    const auto isAllowed = [&](const std::string& flag) {
        return std::find(allowed.begin(), allowed.end(), flag) != allowed.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.starts_with("--")) {
            o.positional.push_back(a);
            continue;
        }
        if (!isAllowed(a)) {
            status = UsageError("unknown option " + a);
            return std::nullopt;
        }
        if (a == "--json") {
            o.json = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            status = UsageError(a + " needs a value");
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (a == "--song") {
            o.song = value;
        } else if (a == "--title") {
            o.title = value;
        } else if (a == "--plugins-dir") {
            o.pluginsDir = value;
        } else if (a == "--at") {
            o.at = value;
        }
    }
    return o;
}

// Reads the plug-in's Settings.ini under DIR/Zelvaro and turns it into lookup options and the
// legacy charset, with the plug-in's defaults where a key is missing.
std::optional<LocalLookup> LookupOptionsFor(const LocalOptions& options, int& status) {
    std::filesystem::path plugins;
    if (options.pluginsDir) {
        plugins = *options.pluginsDir;
        // A mistyped folder would otherwise pass for one without settings or lyrics.
        if (std::error_code ec; !std::filesystem::is_directory(plugins, ec)) {
            status = CommandError("no Plugins folder " + plugins.string());
            return std::nullopt;
        }
    } else {
        std::string why;
        const auto installed = InstalledPluginsFolder(why);
        if (!installed) {
            status = CommandError(why + "; name it with --plugins-dir DIR");
            return std::nullopt;
        }
        plugins = *installed;
    }
    profile::ProfileDocument settings;
    // A missing file gives the plug-in's defaults, as it does for the plug-in.
    (void)settings.Load(plugins / "Zelvaro" / "Settings.ini");
    // Each of these switches is on unless the file turns it off.
    const auto flag = [&](const settings_keys::Key& key) {
        return settings.ReadInt(key.section, key.name, 1) != 0;
    };
    LocalLookup lookup;
    LyricsLookupOptions& o = lookup.options;
    // The default lyrics folder is DIR/Zelvaro/lyrics.
    o.LyricsDir =
        settings.ReadString(settings_keys::kLyricsDir.section, settings_keys::kLyricsDir.name,
                            (plugins / "Zelvaro/lyrics").string());
    o.IncludeSubDirectoriesInSearch = flag(settings_keys::kIncludeSubDirectoriesInSearch);
    o.SearchID3v2 = flag(settings_keys::kSearchID3v2);
    o.SearchLyrics3 = flag(settings_keys::kSearchLyrics3);
    o.ExcludeTextInBrackets = flag(settings_keys::kExcludeTextInBrackets);
    lookup.legacyCharset = settings.ReadString(settings_keys::kLegacyCharset.section,
                                               settings_keys::kLegacyCharset.name,
                                               std::string(text::kAutoLegacyCharset));
    return lookup;
}

// Parses --at, loads one lyric file as the display does, and prints its charset, offset, lines and
// optionally the current line index.
int RunShowCommand(const std::vector<std::string>& args) {
    int status = 0;
    const auto o = ParseLocalOptions(args, {"--at", "--json"}, status);
    if (!o) {
        return status;
    }
    if (o->positional.size() != 1) {
        return UsageError("show needs one lyric file");
    }
    std::optional<std::int32_t> at;
    if (o->at) {
        try {
            std::size_t used = 0;
            // The whole text must be a number within int32. For "12abc", used is 2, not 5, so it
            // is refused; a value too large even for long long makes stoll throw out_of_range.
            // Both cases reach the catch below.
            const long long ms = std::stoll(*o->at, &used);
            if (used != o->at->size() || ms < INT32_MIN || ms > INT32_MAX) {
                throw std::invalid_argument("range");
            }
            at = static_cast<std::int32_t>(ms);
        } catch (const std::exception&) {
            return UsageError("--at needs a time in milliseconds, not '" + *o->at + "'");
        }
    }
    const std::string& file = o->positional[0];
    if (!RequireFile(file, status)) {
        return status;
    }
    TTextLyrics lyrics;
    // A file that cannot be loaded exits 2. A loaded file with a message gets that message as a
    // warning on stderr.
    const LyricFileResult loaded = lyrics.LoadLyricFile(file);
    if (!loaded.loaded()) {
        return CommandError(loaded.message);
    }
    if (!loaded.message.empty()) {
        std::cerr << "zelvaro-lyrics: " << loaded.message << "\n";
    }
    // The times printed already hold the file's [offset:]; it is shown so that a user
    // can tell why they differ from the stamps.
    if (o->json) {
        std::cout << "{\"file\": " << JsonString(file)
                  << ", \"charset\": " << JsonString(loaded.charset)
                  << ", \"offset_ms\": " << lyrics.FileOffsetMs()
                  << ", \"has_timestamps\": " << (lyrics.HasTimestamps ? "true" : "false") << ", ";
        PrintLinesJson(lyrics);
        if (at) {
            std::cout << ", \"current_index\": " << lyrics.CurrentLineIndex(*at);
        }
        std::cout << "}\n";
    } else {
        std::cout << "charset: " << loaded.charset << "\noffset: " << lyrics.FileOffsetMs()
                  << " ms\n";
        PrintLinesText(lyrics);
        if (at) {
            std::cout << "current line at " << *at << " ms: " << lyrics.CurrentLineIndex(*at)
                      << "\n";
        }
    }
    return 0;
}

int RunFindCommand(const std::vector<std::string>& args) {
    int status = 0;
    const auto o =
        ParseLocalOptions(args, {"--song", "--title", "--plugins-dir", "--json"}, status);
    if (!o) {
        return status;
    }
    if (!o->song || !o->positional.empty()) {
        return UsageError("find needs --song PATH (and no other arguments)");
    }
    const auto lookup = LookupOptionsFor(*o, status);
    if (!lookup) {
        return status;
    }
    TTextLyrics lyrics;
    // Set before the lookup, so a file in a legacy charset is read with the configured charset.
    lyrics.LegacyCharset = lookup->legacyCharset;
    TMp3Tag tags(StderrLog());
    LyricFileIndex index;
    const LyricsLookupResult result =
        LoadForCurrentSong(lyrics, tags, index, lookup->options, *o->song, o->title.value_or(""));
    // An unreadable lyric file exits 2, not 1, so it is not taken for missing lyrics.
    if (result.status == LyricsLookupStatus::FileUnreadable) {
        return CommandError(result.message);
    }
    if (!result.message.empty()) {
        std::cerr << "zelvaro-lyrics: " << result.message << "\n";
    }
    const bool found = result.found();
    const LyricsSource source = result.source;
    if (o->json) {
        std::cout << "{\"song_name\": " << JsonString(lyrics.SongName)
                  << ", \"source\": " << JsonString(SourceName(source))
                  << ", \"lyric_file\": " << JsonString(lyrics.LyricFileName)
                  << ", \"has_timestamps\": " << (found && lyrics.HasTimestamps ? "true" : "false")
                  << ", ";
        // The lines array is printed even when nothing was found.
        PrintLinesJson(lyrics);
        std::cout << "}\n";
    } else {
        std::cout << "song name: " << lyrics.SongName << "\nsource: " << SourceName(source) << "\n";
        if (!lyrics.LyricFileName.empty()) {
            std::cout << "lyric file: " << lyrics.LyricFileName << "\n";
        }
        if (found) {
            PrintLinesText(lyrics);
        }
    }
    return found ? kFound : kNotFound;
}

// Reads both tag kinds from the same file. An empty string prints as a bare heading, and a newline
// follows only text that exists.
int RunTagsCommand(const std::vector<std::string>& args) {
    int status = 0;
    const auto o = ParseLocalOptions(args, {"--json"}, status);
    if (!o) {
        return status;
    }
    if (o->positional.size() != 1) {
        return UsageError("tags needs one song file");
    }
    const std::string& file = o->positional[0];
    if (!RequireFile(file, status)) {
        return status;
    }
    TMp3Tag tags(StderrLog());
    const std::string id3v2 = tags.ReadId3v2Lyrics(file);
    const std::string lyrics3 = tags.ReadLyrics3Lyrics(file);
    if (o->json) {
        std::cout << "{\"id3v2\": " << JsonString(id3v2) << ", \"lyrics3\": " << JsonString(lyrics3)
                  << "}\n";
    } else {
        std::cout << "ID3v2 lyrics:\n"
                  << id3v2 << (id3v2.empty() ? "" : "\n") << "Lyrics3 lyrics:\n"
                  << lyrics3 << (lyrics3.empty() ? "" : "\n");
    }
    return 0;
}

// Either --song or --title suffices. LookupOptionsFor is still needed for ExcludeTextInBrackets,
// so a Plugins folder that cannot be found still exits 2.
int RunNameCommand(const std::vector<std::string>& args) {
    int status = 0;
    const auto o = ParseLocalOptions(args, {"--song", "--title", "--plugins-dir"}, status);
    if (!o) {
        return status;
    }
    if (!o->positional.empty() || (!o->song && !o->title)) {
        return UsageError("name needs --song PATH or --title TITLE");
    }
    const auto lookup = LookupOptionsFor(*o, status);
    if (!lookup) {
        return status;
    }
    const TMp3Tag tags(nullptr);
    std::cout << GetSongName(tags, o->song.value_or(""), o->title.value_or(""),
                             lookup->options.ExcludeTextInBrackets)
              << "\n";
    return 0;
}

}  // namespace zelvaro::tools
