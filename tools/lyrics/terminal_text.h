#pragma once
// Output that no text can use to drive the terminal. Song names, links, tags and lyric
// lines come from web pages, files and peers; printed raw, an escape sequence in one
// could retitle the window, rewrite the screen or worse. Every control character is
// therefore printed as "\u00XX" (C0 controls, DEL and the C1 controls U+0080..U+009F)
// and every byte that is not part of valid UTF-8 as "\xXX". Line feeds, tabs and CR LF
// pairs pass unchanged, so lyrics keep their lines. The "\u00XX" form is also a JSON
// escape of the same character, so JSON output stays valid.

#include <streambuf>
#include <string>
#include <string_view>

namespace zelvaro::tools {

// Escapes a stream of text given in pieces; a UTF-8 sequence or a CR LF pair may be
// split between pieces.
class TerminalEscaper {
public:
    // The escaped text of everything fed so far that is complete.
    [[nodiscard]] std::string Feed(std::string_view piece);
    // The rest: a split sequence or a last CR that nothing completed.
    [[nodiscard]] std::string Finish();

private:
    std::string pending_;
};

// The whole of `text`, escaped.
[[nodiscard]] std::string EscapeForTerminal(std::string_view text);

// While it lives, std::cout and std::cerr escape what they print.
class TerminalSafeOutput {
public:
    TerminalSafeOutput();
    ~TerminalSafeOutput();
    TerminalSafeOutput(const TerminalSafeOutput&) = delete;
    TerminalSafeOutput& operator=(const TerminalSafeOutput&) = delete;

    // Prints what is still held, gives the streams back and tells whether everything
    // printed on standard output reached it (a full disk, a closed pipe: false), so a
    // script never takes a cut-off answer for a whole one.
    [[nodiscard]] bool Close();

private:
    class EscapingBuffer final : public std::streambuf {
    public:
        explicit EscapingBuffer(std::streambuf* target) : target_(target) {}
        // Writes the rest; false when anything written was refused.
        [[nodiscard]] bool Finish();
        [[nodiscard]] std::streambuf* Target() const { return target_; }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;
        int sync() override;

    private:
        void Write(const std::string& escaped);
        std::streambuf* target_;
        TerminalEscaper escaper_;
        bool failed_ = false;
    };

    EscapingBuffer out_;
    EscapingBuffer err_;
    bool closed_ = false;
};

}  // namespace zelvaro::tools
