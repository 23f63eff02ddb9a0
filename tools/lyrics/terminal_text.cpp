#include "tools/lyrics/terminal_text.h"

#include <cstdio>
#include <iostream>
#include <utility>

namespace zelvaro::tools {
namespace {

void AppendCodeEscape(std::string& out, unsigned value) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04X", value);
    out += escaped;
}

// Always four characters, such as "\xFF" for the byte 0xFF.
void AppendByteEscape(std::string& out, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
    out += escaped;
}

// The length of the valid UTF-8 sequence at the start of `s`; 0 when it is invalid,
// and SIZE_MAX when `s` ends before the sequence could be told complete or invalid.
constexpr std::size_t kIncomplete = static_cast<std::size_t>(-1);

// The caller guarantees `s` is not empty. Leads 0xC0, 0xC1, 0xF5 and above, and lone continuation
// bytes return 0. The narrowed range for the second byte rejects overlong forms (0xE0 then below
// 0xA0, 0xF0 then below 0x90), UTF-16 surrogates (0xED then 0xA0 or above) and code points past
// U+10FFFF (0xF4 then 0x90 or above).
std::size_t Utf8SequenceAt(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    std::size_t need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // Only the byte after the lead has the narrowed range; every later byte takes 0x80..0xBF
    // again.
    for (std::size_t i = 1; i < need; ++i) {
        // The bytes seen so far are valid, but the text stops: 0xE2 0x82 at the end of a piece is
        // held rather than escaped.
        if (i >= s.size()) {
            return kIncomplete;
        }
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < low || c > high) {
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return need;
}

}  // namespace

// Held bytes are put in front of the new piece, so a sequence split as 0xE2 0x82 | 0xAC is first
// returned as nothing and then passes whole with the second piece.
std::string TerminalEscaper::Feed(std::string_view piece) {
    const std::string text = pending_ + std::string(piece);
    pending_.clear();
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            if (i + 1 == text.size()) {
                pending_ = "\r";  // a LF may follow in the next piece
                break;
            }
            if (text[i + 1] == '\n') {
                out += "\r\n";
                i += 2;
                continue;
            }
            AppendCodeEscape(out, c);
            ++i;
        } else if (c == '\n' || c == '\t') {
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            AppendCodeEscape(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // Validation looks at the bytes from here to the end, so a sequence may use bytes that
            // follow in the same text.
            const std::string_view rest = std::string_view(text).substr(i);
            const std::size_t length = Utf8SequenceAt(rest);
            if (length == kIncomplete) {
                pending_ = std::string(rest);
                break;
            }
            if (length == 0) {
                AppendByteEscape(out, c);
                ++i;
            } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(rest[1]) < 0xA0) {
                // U+0080..U+009F, the C1 controls ("\u009B" is a CSI to many terminals).
                AppendCodeEscape(out, static_cast<unsigned char>(rest[1]));
                i += 2;
            } else {
                out.append(rest.substr(0, length));
                i += length;
            }
        }
    }
    return out;
}

// What is left is either a lone CR or the valid start of a UTF-8 sequence that never ended; each
// byte is escaped on its own, since nothing can complete it any more.
std::string TerminalEscaper::Finish() {
    std::string out;
    for (const char c : std::exchange(pending_, {})) {
        if (c == '\r') {
            AppendCodeEscape(out, '\r');
        } else {
            AppendByteEscape(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

// One Feed and then Finish, so a trailing CR or cut sequence is escaped too.
std::string EscapeForTerminal(std::string_view text) {
    TerminalEscaper escaper;
    std::string out = escaper.Feed(text);
    out += escaper.Finish();
    return out;
}

// Each EscapingBuffer keeps the stream's original buffer as its target before the swap, and Close
// gives that buffer back through Target.
TerminalSafeOutput::TerminalSafeOutput() : out_(std::cout.rdbuf()), err_(std::cerr.rdbuf()) {
    std::cout.rdbuf(&out_);
    std::cerr.rdbuf(&err_);
}

TerminalSafeOutput::~TerminalSafeOutput() {
    if (!closed_) {
        (void)Close();
    }
}

// closed_ is set first so the destructor does not run the same work again. Standard error is
// finished but its outcome is not reported; the result speaks only for standard output and for C's
// stdout.
bool TerminalSafeOutput::Close() {
    closed_ = true;
    const bool outWritten = out_.Finish();
    (void)err_.Finish();
    std::cout.rdbuf(out_.Target());
    std::cerr.rdbuf(err_.Target());
    // std::cout writes through C's stdout, whose own buffer may still hold the end.
    const bool flushed = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    return outWritten && flushed;
}

void TerminalSafeOutput::EscapingBuffer::Write(const std::string& escaped) {
    const auto size = static_cast<std::streamsize>(escaped.size());
    if (target_->sputn(escaped.data(), size) != size) {
        failed_ = true;
    }
}

// The escaper's held tail goes out before the target is synced, so nothing stays behind.
bool TerminalSafeOutput::EscapingBuffer::Finish() {
    Write(escaper_.Finish());
    if (target_->pubsync() != 0) {
        failed_ = true;
    }
    return !failed_;
}

// The buffer has no put area, so every single character written with put or << arrives here; an
// end-of-file value only asks for a flush and is answered as success.
TerminalSafeOutput::EscapingBuffer::int_type TerminalSafeOutput::EscapingBuffer::overflow(
    int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char ch = traits_type::to_char_type(c);
    Write(escaper_.Feed(std::string_view(&ch, 1)));
    return c;
}

// The full count is returned even when the target refused bytes; the refusal is kept in failed_
// and surfaces when Finish reports.
std::streamsize TerminalSafeOutput::EscapingBuffer::xsputn(const char* s, std::streamsize n) {
    Write(escaper_.Feed(std::string_view(s, static_cast<std::size_t>(n))));
    return n;
}

// A flush of the stream reaches the original buffer; held bytes stay in the escaper until more
// text or Finish completes them.
int TerminalSafeOutput::EscapingBuffer::sync() {
    const int result = target_->pubsync();
    if (result != 0) {
        failed_ = true;
    }
    return result;
}

}  // namespace zelvaro::tools
