/*
 * Tests ReadLyrics3Tag on in-memory MP3 images built by the fixture helpers: MPEG frames, then a
 * Lyrics3 tag of version 1.00 or 2.00, then an ID3v1 tag. Each case checks the lyrics text and
 * whether an error message was set. The cases cover the walk over version 2.00 fields, the IND
 * flag, size fields that are malformed or point outside the file, and the version 1.00 length
 * limit. Empty lyrics with no error stand for a tag that is absent or does not match the layout;
 * an error is set only for size text that is no number or a field that runs past the file.
 */
#include "plugin/core/tags/lyrics3_tag.h"

#include <gtest/gtest.h>

#include "tests/plugin/mp3_fixture.h"

namespace zelvaro {
namespace {

using test::Id3v1Tag;
using test::Lyrics3Field;
using test::Lyrics3v1;
using test::Lyrics3v2;
using test::MpegFrames;

// The ID3v1 tag goes last because the reader finds the Lyrics3 tag just before it; without it
// nothing is found.
std::string Song(const std::string& lyrics3) {
    return MpegFrames() + lyrics3 + Id3v1Tag("T");
}

// An IND field whose value does not begin with 0, placed first as the reader requires, so LYR is
// read.
const Lyrics3Field kInd{"IND", "10"};

TEST(Lyrics3Tag, ReadsTheLayoutsAndTheirEdgeCases) {
    struct Case {
        const char* name;
        std::string file;
        std::string lyrics;
        bool error = false;
    };
    // 5089 bytes is the longest version 1.00 body that still reads; one byte more and nothing is
    // found.
    const std::string longLyrics(5089, 'x');
    // The third element of a field and the second argument of Lyrics3v2 replace the computed five-
    // and six-character sizes. Version 2.00 lyrics get a line feed added; version 1.00 lyrics do
    // not.
    const Case cases[] = {
        {"version 2.00", Song(Lyrics3v2({kInd, {"LYR", "[00:01.00]one\r\ntwo"}})),
         "[00:01.00]one\r\ntwo\n"},
        {"fields before LYR are skipped by their sizes",
         Song(Lyrics3v2({kInd, {"INF", "info LYR inside"}, {"AUT", "someone"}, {"LYR", "la"}})),
         "la\n"},
        {"IND beginning with 0 means no lyrics", Song(Lyrics3v2({{"IND", "01"}, {"LYR", "la"}})),
         ""},
        {"empty IND means no lyrics", Song(Lyrics3v2({{"IND", ""}, {"LYR", "la"}})), ""},
        {"first field other than IND", Song(Lyrics3v2({{"LYR", "la"}, kInd})), ""},
        {"LYR of size 0 is one line feed", Song(Lyrics3v2({kInd, {"LYR", ""}})), "\n"},
        {"a NUL ends the lyrics", Song(Lyrics3v2({kInd, {"LYR", std::string("ab\0cd", 5)}})), "ab"},
        {"without an ID3v1 tag the tag is not found",
         MpegFrames() + Lyrics3v2({kInd, {"LYR", "la"}}), ""},
        {"size pointing where no LYRICSBEGIN stands",
         Song(Lyrics3v2({kInd, {"LYR", "la"}}, "000030")), ""},
        {"size pointing before the start of the file",
         Song(Lyrics3v2({kInd, {"LYR", "la"}}, "999999")), ""},
        {"size field with a sign", Song(Lyrics3v2({kInd, {"LYR", "la"}}, "+00027")), "", true},
        {"size field with a blank", Song(Lyrics3v2({kInd, {"LYR", "la"}}, " 00027")), "", true},
        {"size field not a number", Song(Lyrics3v2({kInd, {"LYR", "la"}}, "0x001B")), "", true},
        {"IND size not a number", Song(Lyrics3v2({{"IND", "1", "0000-"}, {"LYR", "la"}})), "",
         true},
        {"skipped field size not a number",
         Song(Lyrics3v2({kInd, {"INF", "i", "-0001"}, {"LYR", "la"}})), "", true},
        {"LYR size not a number", Song(Lyrics3v2({kInd, {"LYR", "la", "0002 "}})), "", true},
        {"a field size past the end of the file ends the walk",
         Song(Lyrics3v2({kInd, {"INF", "i", "99999"}, {"LYR", "la"}})), ""},
        {"LYR running past the end of the file", Song(Lyrics3v2({kInd, {"LYR", "la", "99999"}})),
         "", true},
        {"IND running past the end of the file",
         Song(Lyrics3v2({{"IND", "1", "99999"}, {"LYR", "la"}})), "", true},
        // The walk goes on past the last field into the tag's own size field, which
        // does not read as a field size.
        {"no LYR field", Song(Lyrics3v2({kInd, {"INF", "info"}})), "", true},
        {"version 1.00", Song(Lyrics3v1("one\r\ntwo")), "one\r\ntwo"},
        {"version 1.00 of 5089 bytes", Song(Lyrics3v1(longLyrics)), longLyrics},
        {"version 1.00 longer than the 5100 bytes read", Song(Lyrics3v1(longLyrics + "y")), ""},
        {"version 1.00 without LYRICSBEGIN", MpegFrames() + "la LYRICSEND" + Id3v1Tag(), ""},
        {"version 1.00 at the very start of the file", Lyrics3v1("la") + Id3v1Tag(), "la"},
        {"version 1.00 with a NUL", Song(Lyrics3v1(std::string("ab\0cd", 5))), "ab"},
        {"no Lyrics3 tag", MpegFrames() + Id3v1Tag("T"), ""},
        {"file shorter than an ID3v1 tag", "LYRICS200", ""},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryByteSource source(c.file);
        const Lyrics3Result result = ReadLyrics3Tag(source);
        EXPECT_EQ(result.lyrics, c.lyrics);
        // An error is expected exactly when the case is marked, never just because lyrics are
        // empty.
        EXPECT_EQ(!result.error.empty(), c.error) << result.error;
    }
}

TEST(Lyrics3Tag, BadSizeErrorsShowTheField) {
    const std::string file = Song(Lyrics3v2({kInd, {"LYR", "la"}}, std::string("12\x01"
                                                                               "4-6",
                                                                               6)));
    const MemoryByteSource source(file);
    // The control byte in the size field is shown escaped as \x01 in the message.
    EXPECT_EQ(ReadLyrics3Tag(source).error, "'12\\x014-6' is not a valid Lyrics3 size");
}

// Every size field filled with the largest value and with values that point into the
// trailer: the walk ends and stays inside the file (a memory source asserts bounds
// through the sanitizers; reads beyond Size() would throw from substr).
TEST(Lyrics3Tag, TheFieldWalkEndsWhateverTheSizesHold) {
    // Sizes of zero, small ones pointing into the trailer and the largest, each with zero to three
    // extra fields and no LYR field, so no combination may yield lyrics.
    for (const std::string size : {"00000", "00001", "00008", "00100", "99999"}) {
        for (int fields = 0; fields < 4; ++fields) {
            std::vector<Lyrics3Field> list{kInd};
            for (int i = 0; i < fields; ++i) {
                list.push_back({"XXX", "abc", size});
            }
            const std::string file = Song(Lyrics3v2(list));
            const MemoryByteSource source(file);
            const Lyrics3Result result = ReadLyrics3Tag(source);
            EXPECT_TRUE(result.lyrics.empty());
        }
    }
}

}  // namespace
}  // namespace zelvaro
