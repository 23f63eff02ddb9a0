#include "tools/lyrics/terminal_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zelvaro::tools {
namespace {

using namespace std::string_literals;

// One row of the table: a label for SCOPED_TRACE, the raw input bytes and the exact escaped text
// expected.
struct Case {
    const char* what;
    std::string in;
    std::string out;
};

// The NUL row uses the "s" suffix so the embedded zero byte stays in the std::string. Literals are
// split as in "\xC2\x9B" "31m" so that the hex escape stops there and does not swallow the hex
// digits after it.
const Case kCases[] = {
    {"plain text and UTF-8", "Caf\xC3\xA9 - \xE6\x97\xA5\xE6\x9C\xAC",
     "Caf\xC3\xA9 - \xE6\x97\xA5\xE6\x9C\xAC"},
    {"lines, CR LF lines and tabs stay", "one\ntwo\r\nthree\tx", "one\ntwo\r\nthree\tx"},
    {"escape sequences", "\x1B]0;owned\x07\x1B[2J", "\\u001B]0;owned\\u0007\\u001B[2J"},
    {"a lone CR could overwrite the line", "safe\rfake", "safe\\u000Dfake"},
    {"a CR at the very end", "x\r", "x\\u000D"},
    {"NUL, backspace, DEL",
     "a\0b\x08"s
     "c\x7F",
     "a\\u0000b\\u0008c\\u007F"},
    {"C1 controls as characters",
     "a\xC2\x9B"
     "31mb\xC2\x85",
     "a\\u009B31mb\\u0085"},
    {"no-break space is not a control",
     "a\xC2\xA0"
     "b",
     "a\xC2\xA0"
     "b"},
    {"bytes that are not UTF-8",
     "a\x9B"
     "b\xE9\xFF",
     "a\\x9Bb\\xE9\\xFF"},
    {"a sequence cut short", "a\xE2\x82", "a\\xE2\\x82"},
    {"an overlong form", "\xC0\x9B", "\\xC0\\x9B"},
};

TEST(TerminalEscaper, EscapesEveryControlAndKeepsLines) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(EscapeForTerminal(c.in), c.out);
    }
}

// The cut runs from 0 to size inclusive, so both an empty first piece and an empty second piece
// are tried. It also falls inside multibyte sequences and between CR and LF, where the escaper
// must hold bytes back until the next Feed or Finish.
TEST(TerminalEscaper, SplitAnywhereGivesTheSameText) {
    for (const Case& c : kCases) {
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            SCOPED_TRACE(std::string(c.what) + ", cut at " + std::to_string(cut));
            TerminalEscaper escaper;
            std::string out = escaper.Feed(std::string_view(c.in).substr(0, cut));
            out += escaper.Feed(std::string_view(c.in).substr(cut));
            out += escaper.Finish();
            EXPECT_EQ(out, c.out);
        }
    }
}

// Points cout and cerr at string streams for the test. The euro sign written across two <<
// operations must still arrive whole. The bare ESC written after the scope closes must pass
// through unchanged.
TEST(TerminalSafeOutput, StandardStreamsEscapeWhileItLives) {
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* const realOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const realErr = std::cerr.rdbuf(err.rdbuf());
    {
        const TerminalSafeOutput safe;
        std::cout << "link \x1B[31m"
                  << "red\xE2"
                  << "\x82\xAC" << std::endl;
        std::cerr << "name \x07\r";
    }
    std::cout << "\x1B";
    // Restores the real buffers before any EXPECT, so a failure message is printed to the real
    // terminal.
    std::cout.rdbuf(realOut);
    std::cerr.rdbuf(realErr);
    EXPECT_EQ(out.str(), "link \\u001B[31mred\xE2\x82\xAC\n\x1B");
    EXPECT_EQ(err.str(), "name \\u0007\\u000D");
}

}  // namespace
}  // namespace zelvaro::tools
