/*
 * Reads lyrics and naming fields from song files for the lyrics lookup. The ID3v2 lyrics frame and
 * the ID3v1/ID3v2 title and artist fields come through TagLib. The Lyrics3 tag is read by
 * ReadLyrics3Tag through SongFileBytes, a pread-based byte source over a read-only descriptor.
 * Each reader catches std::exception and turns failures into empty results. Only the two lyrics
 * readers log those failures. All 8-bit tag text goes through DecodeEightBitTagText.
 */
#include "plugin/core/tags/mp3_tag.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/tags/lyrics3_tag.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

constexpr std::string_view kId3v2LyricsLogTitle = "TMp3Tag.Id3v2Lyrics Error";
constexpr std::string_view kLyrics3LogTitle = "TMp3Tag.Lyric3Lyrics";

std::string CannotOpen(const std::filesystem::path& path, int error) {
    return "Cannot open file \"" + path.string() + "\". " + std::strerror(error);
}

// A song file opened read-only; other programs may go on reading and writing it.
class SongFileBytes final : public ByteSource {
public:
    // A failed open or fstat, or a path naming a directory, is kept as an errno value in
    // openError_ rather than thrown. Size() then stays 0, so callers check OpenError() before
    // reading.
    explicit SongFileBytes(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) {
            openError_ = errno;
            return;
        }
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            openError_ = errno;
        } else if (S_ISDIR(st.st_mode)) {
            openError_ = EISDIR;
        } else {
            size_ = static_cast<std::uint64_t>(st.st_size);
        }
    }
    // Only a descriptor that opened is closed; copying is deleted so that it is closed once.
    ~SongFileBytes() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    SongFileBytes(const SongFileBytes&) = delete;
    SongFileBytes& operator=(const SongFileBytes&) = delete;

    [[nodiscard]] int OpenError() const { return openError_; }
    [[nodiscard]] std::uint64_t Size() const override { return size_; }

    // Loops because pread may return fewer bytes than asked for, and retries on EINTR. Hitting end
    // of file stops early and shortens `out` to what was read, which still counts as success.
    [[nodiscard]] bool ReadAt(std::uint64_t offset, std::size_t length, std::string& out,
                              std::string& error) const override {
        out.resize(length);
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n =
                ::pread(fd_, out.data() + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = std::string("Read error: ") + std::strerror(errno);
                return false;
            }
            if (n == 0) {
                break;  // the file shrank meanwhile: what is there is what we have
            }
            done += static_cast<std::size_t>(n);
        }
        out.resize(done);
        return true;
    }

private:
    int fd_;
    int openError_ = 0;
    std::uint64_t size_ = 0;
};

// A TagLib string as UTF-8. Strings TagLib read as ISO-8859-1 hold the tag's bytes
// one to a character; those bytes are our 8-bit text.
std::string ToUtf8(const TagLib::String& s, bool storedAsLatin1) {
    // Only text that was stored as ISO-8859-1 and still fits in 8 bits is re-decoded, from the raw
    // bytes to8Bit(false) gives back. So a Latin-1 frame that holds UTF-8 bytes comes out as that
    // UTF-8. All other text is converted by TagLib.
    if (storedAsLatin1 && s.isLatin1()) {
        return DecodeEightBitTagText(s.to8Bit(false));
    }
    return s.to8Bit(true);
}

void CutAtNul(std::string& text) {
    const auto nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
    }
}

// Cuts lyrics longer than a lyric file may be back to the end of their last whole line
// within that size (or of their last whole character when no line ends there): a
// frame may hold hundreds of megabytes. True when it cut.
bool CutToLyricFileSize(std::string& text) {
    if (text.size() <= kMaxLyricFileBytes) {
        return false;
    }
    text.resize(kMaxLyricFileBytes);
    // Preferred cut: keep everything up to and including the last CR or LF within the limit.
    if (const auto lastBreak = text.find_last_of("\r\n"); lastBreak != std::string::npos) {
        text.resize(lastBreak + 1);
        return true;
    }
    // With no line break, step back over UTF-8 continuation bytes (10xxxxxx) and also drop the
    // byte before them. For a cut ending in bytes a, b, E2, 82, end stops after E2 and the text
    // becomes "ab". A final ASCII byte is dropped the same way.
    std::size_t end = text.size();
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end > 0 ? end - 1 : 0);  // the lead byte of a character that may be cut
    return true;
}

// The first text frame with this id (TagLib names ID3v2.2 frames by their 2.4 ids).
const TagLib::ID3v2::TextIdentificationFrame* FirstTextFrame(const TagLib::ID3v2::Tag& tag,
                                                             const char* id) {
    const auto& frames = tag.frameListMap();
    const auto it = frames.find(id);
    if (it == frames.end() || it->second.isEmpty()) {
        return nullptr;
    }
    // A frame under this id that TagLib did not parse as a text frame yields null, so the caller
    // leaves the field empty.
    return dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(it->second.front());
}

bool IsLatin1(const TagLib::ID3v2::TextIdentificationFrame& frame) {
    return frame.textEncoding() == TagLib::String::Latin1;
}

}  // namespace

// A leading UTF-8 mark is removed only when the whole input is valid UTF-8. Input that is not
// valid UTF-8 is converted from Windows-1252 as it stands.
std::string DecodeEightBitTagText(std::string_view bytes) {
    if (text::IsValidUtf8(bytes)) {
        constexpr std::string_view kMark = "\xEF\xBB\xBF";
        if (bytes.substr(0, kMark.size()) == kMark) {
            bytes.remove_prefix(kMark.size());
        }
        return std::string(bytes);
    }
    return text::Windows1252ToUtf8(bytes);
}

// Entries are dropped when no log function was given.
void TMp3Tag::Log(std::string_view where, std::string_view what) const {
    if (log_) {
        log_(where, what);
    }
}

std::string TMp3Tag::ReadId3v2Lyrics(const std::filesystem::path& songFile) {
    try {
        SongFileBytes probe(songFile);  // TagLib does not say why a file would not open
        if (probe.OpenError() != 0) {
            Log(kId3v2LyricsLogTitle, CannotOpen(songFile, probe.OpenError()));
            return {};
        }
        // The false argument skips reading audio properties; only the tags are used.
        TagLib::MPEG::File file(songFile.c_str(), false);
        if (!file.isOpen()) {
            // The probe opened the file but TagLib did not, so there is no errno, and the message
            // carries EIO's text.
            Log(kId3v2LyricsLogTitle, CannotOpen(songFile, EIO));
            return {};
        }
        const TagLib::ID3v2::Tag* tag = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr;
        if (tag == nullptr) {
            return {};
        }
        // TagLib reads the ID3v2.2 "ULT" frame as "USLT".
        const auto& frames = tag->frameListMap();
        const auto it = frames.find("USLT");
        if (it == frames.end() || it->second.isEmpty()) {
            return {};
        }
        // Only the first USLT frame is read; a frame under that id that is not a lyrics frame is
        // logged and gives empty lyrics.
        const auto* lyrics =
            dynamic_cast<const TagLib::ID3v2::UnsynchronizedLyricsFrame*>(it->second.front());
        if (lyrics == nullptr) {
            Log(kId3v2LyricsLogTitle, "Unreadable lyrics frame in \"" + songFile.string() + "\"");
            return {};
        }
        // The NUL cut runs before the size cut, so the size limit applies to the text actually
        // kept.
        std::string text = ToUtf8(lyrics->text(), lyrics->textEncoding() == TagLib::String::Latin1);
        CutAtNul(text);
        // The log gives the limit in whole MiB and the number of bytes left after the cut.
        if (CutToLyricFileSize(text)) {
            Log(kId3v2LyricsLogTitle,
                "Lyrics frame in \"" + songFile.string() + "\" is larger than " +
                    std::to_string(kMaxLyricFileBytes / (1024 * 1024)) + " MiB: only its first " +
                    std::to_string(text.size()) + " bytes were read");
        }
        return text;
    } catch (const std::exception& e) {
        Log(kId3v2LyricsLogTitle, e.what());
        return {};
    }
}

std::string TMp3Tag::ReadLyrics3Lyrics(const std::filesystem::path& songFile) {
    try {
        const SongFileBytes bytes(songFile);
        if (bytes.OpenError() != 0) {
            Log(kLyrics3LogTitle, CannotOpen(songFile, bytes.OpenError()));
            return {};
        }
        // A missing or non-matching tag gives empty lyrics with no error, so nothing is logged for
        // it.
        Lyrics3Result result = ReadLyrics3Tag(bytes);
        if (!result.error.empty()) {
            Log(kLyrics3LogTitle, result.error);
            return {};
        }
        // The tag's bytes come out as UTF-8 whether they were stored as UTF-8 or Windows-1252.
        return DecodeEightBitTagText(result.lyrics);
    } catch (const std::exception& e) {
        Log(kLyrics3LogTitle, e.what());
        return {};
    }
}

// Unlike the lyrics readers, this opens no probe and logs nothing. A failed open or any exception
// gives nullopt.
std::optional<SongTitleTags> TMp3Tag::ReadSongTitleTags(
    const std::filesystem::path& songFile) const {
    try {
        TagLib::MPEG::File file(songFile.c_str(), false);
        if (!file.isOpen()) {
            return std::nullopt;
        }
        SongTitleTags tags;
        if (const TagLib::ID3v2::Tag* v2 = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr) {
            if (const auto* title = FirstTextFrame(*v2, "TIT2")) {
                tags.id3v2Title = ToUtf8(title->toString(), IsLatin1(*title));
            }
            // Only the first of TPE1's entries is used; an empty entry list leaves id3v2LeadArtist
            // unset.
            if (const auto* artist = FirstTextFrame(*v2, "TPE1")) {
                const TagLib::StringList entries = artist->fieldList();
                if (!entries.isEmpty()) {
                    tags.id3v2LeadArtist = ToUtf8(entries.front(), IsLatin1(*artist));
                }
            }
        }
        if (const TagLib::ID3v1::Tag* v1 = file.hasID3v1Tag() ? file.ID3v1Tag() : nullptr) {
            // ID3v1 text is always treated as 8-bit and decoded through DecodeEightBitTagText.
            tags.id3v1Title = ToUtf8(v1->title(), true);
            tags.id3v1Artist = ToUtf8(v1->artist(), true);
        }
        for (std::string* field : {&tags.id3v2Title, &tags.id3v1Title, &tags.id3v1Artist}) {
            CutAtNul(*field);
        }
        if (tags.id3v2LeadArtist) {
            CutAtNul(*tags.id3v2LeadArtist);
        }
        return tags;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace zelvaro
