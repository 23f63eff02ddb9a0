/*
 * Parses JSON with one recursive-descent Reader that walks a string_view by offset, builds the
 * Value tree in text order, and returns either the value or the first error with its byte offset.
 * ReadValue dispatches on the next character and counts each value against Limits.maxValues.
 * Arrays and objects check the nesting depth before they consume their bracket. Strings copy plain
 * runs in bulk, check raw UTF-8 sequence by sequence, and decode escapes, joining surrogate pairs
 * into one code point.
 */
#include "agent/core/lrclib/json_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "shared/text/text_codec.h"

namespace zelvaro::json {

// A linear scan over members in text order, so the first of repeated names wins; any value that is
// not an object gives null.
const Value* Value::Find(std::string_view name) const {
    const Object* object = AsObject();
    if (object == nullptr) {
        return nullptr;
    }
    for (const auto& [key, value] : *object) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Holds the read position, the value count and the first error; its counters are never reset, so
// one Reader serves a single Parse call.
class Reader {
public:
    Reader(std::string_view text, const Limits& limits) : text_(text), limits_(limits) {}

    // A value followed by anything but blanks is refused: "1 2" reads 1, skips the blank, and
    // fails at offset 2 with "text after the JSON value".
    ParseResult Run() {
        ParseResult result;
        SkipBlanks();
        std::optional<Value> value = ReadValue(0);
        if (value) {
            SkipBlanks();
            if (pos_ != text_.size()) {
                Fail("text after the JSON value");
                value.reset();
            }
        }
        if (value) {
            result.value = std::move(value);
        } else {
            result.error = error_;
            result.errorOffset = errorOffset_;
        }
        return result;
    }

private:
    // Only the first reason and offset stick, so a later Fail on the way out cannot hide where the
    // text went wrong; it returns nullopt so callers can return its result directly.
    std::optional<Value> Fail(std::string_view why) {
        if (error_.empty()) {
            error_ = why;
            errorOffset_ = pos_;
        }
        return std::nullopt;
    }

    [[nodiscard]] bool AtEnd() const { return pos_ >= text_.size(); }
    [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    // Only the four JSON blanks are skipped; any other byte, form feed included, is left for the
    // caller to refuse.
    void SkipBlanks() {
        while (!AtEnd()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                return;
            }
            ++pos_;
        }
    }

    // substr clamps at the end of the text, so a cut-off word such as "tru" just compares unequal
    // and the position does not move.
    bool Literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) {
            return false;
        }
        pos_ += word.size();
        return true;
    }

    // depth counts open containers. Arrays and objects get depth+1 and pass it unchanged to their
    // items, so in [[1]] the outer array is checked at depth 1 and the inner one at 2. Member
    // names go through ReadString directly, so they are never counted as values.
    std::optional<Value> ReadValue(std::size_t depth) {
        if (++values_ > limits_.maxValues) {
            return Fail("too many values");
        }
        // Peek gives '\0' at the end, which falls to the default case and reports "unexpected
        // end".
        switch (Peek()) {
            case '{':
                return ReadObject(depth + 1);
            case '[':
                return ReadArray(depth + 1);
            case '"': {
                std::optional<std::string> s = ReadString();
                if (!s) {
                    return std::nullopt;
                }
                return Value(std::move(*s));
            }
            case 't':
                return Literal("true") ? std::optional<Value>(Value(true)) : Fail("bad literal");
            case 'f':
                return Literal("false") ? std::optional<Value>(Value(false)) : Fail("bad literal");
            case 'n':
                return Literal("null") ? std::optional<Value>(Value()) : Fail("bad literal");
            default:
                if (Peek() == '-' || IsDigit(Peek())) {
                    return ReadNumber();
                }
                return Fail(AtEnd() ? "unexpected end" : "unexpected character");
        }
    }

    // Entered with Peek() at '['. An empty array returns before any item is read. Otherwise each
    // item must be followed by ',' or ']': "[1,]" passes the comma and then fails in ReadValue at
    // ']' with "unexpected character".
    std::optional<Value> ReadArray(std::size_t depth) {
        if (depth > limits_.maxDepth) {
            return Fail("nested too deeply");
        }
        ++pos_;  // [
        Array items;
        SkipBlanks();
        if (Peek() == ']') {
            ++pos_;
            return Value(std::move(items));
        }
        while (true) {
            SkipBlanks();
            std::optional<Value> item = ReadValue(depth);
            if (!item) {
                return std::nullopt;
            }
            items.push_back(std::move(*item));
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == ']') {
                ++pos_;
                return Value(std::move(items));
            }
            return Fail("expected ',' or ']'");
        }
    }

    // Entered with Peek() at '{'. Each member is a quoted name, ':' and a value; repeated names
    // are all kept in order, and a trailing comma fails with "expected a member name".
    std::optional<Value> ReadObject(std::size_t depth) {
        if (depth > limits_.maxDepth) {
            return Fail("nested too deeply");
        }
        ++pos_;  // {
        Object members;
        SkipBlanks();
        if (Peek() == '}') {
            ++pos_;
            return Value(std::move(members));
        }
        while (true) {
            SkipBlanks();
            if (Peek() != '"') {
                return Fail("expected a member name");
            }
            std::optional<std::string> name = ReadString();
            if (!name) {
                return std::nullopt;
            }
            SkipBlanks();
            if (Peek() != ':') {
                return Fail("expected ':'");
            }
            ++pos_;
            SkipBlanks();
            std::optional<Value> value = ReadValue(depth);
            if (!value) {
                return std::nullopt;
            }
            members.emplace_back(std::move(*name), std::move(*value));
            SkipBlanks();
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            if (Peek() == '}') {
                ++pos_;
                return Value(std::move(members));
            }
            return Fail("expected ',' or '}'");
        }
    }

    // Scans the RFC 8259 number grammar before converting, so from_chars never sees a '+', a bare
    // '.' or a leading-zero run. For "012" the scan stops after "0", which converts to 0, and the
    // '1' is then refused by the caller as the next character.
    std::optional<Value> ReadNumber() {
        const std::size_t start = pos_;
        if (Peek() == '-') {
            ++pos_;
        }
        if (Peek() == '0') {
            ++pos_;
        } else if (IsDigit(Peek())) {
            while (IsDigit(Peek())) {
                ++pos_;
            }
        } else {
            return Fail("bad number");
        }
        if (Peek() == '.') {
            ++pos_;
            if (!IsDigit(Peek())) {
                return Fail("bad number");
            }
            while (IsDigit(Peek())) {
                ++pos_;
            }
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++pos_;
            if (Peek() == '+' || Peek() == '-') {
                ++pos_;
            }
            if (!IsDigit(Peek())) {
                return Fail("bad number");
            }
            while (IsDigit(Peek())) {
                ++pos_;
            }
        }
        double number = 0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + pos_;
        // end != last catches from_chars stopping short of the text the scan accepted.
        const auto [end, ec] = std::from_chars(first, last, number);
        if (ec != std::errc() || end != last || !std::isfinite(number)) {
            // Beyond the range of a double (1e999, 1e-999): no sane answer holds one.
            return Fail("number out of range");
        }
        return Value(number);
    }

    // Needs four characters left and advances pos_ over each digit it reads; "00e9" gives 0xE9,
    // and any other character gives nullopt.
    std::optional<std::uint32_t> ReadHex4() {
        if (text_.size() - pos_ < 4) {
            return std::nullopt;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[pos_++];
            v <<= 4;
            if (IsDigit(c)) {
                v |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return std::nullopt;
            }
        }
        return v;
    }

    // One UTF-8 sequence starting at pos_, checked (no overlongs, no surrogates, at
    // most U+10FFFF) and copied.
    bool CopyUtf8(std::string& out) {
        const auto lead = static_cast<unsigned char>(text_[pos_]);
        std::size_t length = 0;
        std::uint32_t cp = 0;
        // Leads C0 and C1 could only start overlong two-byte forms and F5 to FF would pass
        // U+10FFFF, so they are refused here; a continuation byte 80 to BF met as a lead is
        // refused too.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07u;
        } else {
            return false;
        }
        if (text_.size() - pos_ < length) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto c = static_cast<unsigned char>(text_[pos_ + i]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Example: E0 80 80 decodes to 0 with length 3, below 0x800, so it is overlong; ED A0 80
        // decodes to 0xD800, a surrogate, and is refused by the next test.
        const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        out.append(text_.substr(pos_, length));
        pos_ += length;
        return true;
    }

    // Entered with pos_ at the opening quote. Each step handles one case: the closing quote, a raw
    // control byte, a multi-byte UTF-8 sequence, a run of plain ASCII, or a backslash escape.
    std::optional<std::string> ReadString() {
        ++pos_;  // "
        std::string out;
        while (true) {
            if (AtEnd()) {
                Fail("unterminated string");
                return std::nullopt;
            }
            const char c = text_[pos_];
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (byte < 0x20) {
                Fail("control character in a string");
                return std::nullopt;
            }
            if (byte >= 0x80) {
                if (!CopyUtf8(out)) {
                    Fail("bytes that are not UTF-8");
                    return std::nullopt;
                }
                continue;
            }
            if (c != '\\') {
                // Copy the run of plain characters at once: long lyric lines are common.
                const std::size_t runEnd = text_.find_first_of("\"\\", pos_);
                std::size_t end = runEnd == std::string_view::npos ? text_.size() : runEnd;
                // find_first_of stops only at a quote or a backslash; this scan also ends the run
                // at control and non-ASCII bytes, so the loop's own checks meet them.
                for (std::size_t i = pos_; i < end; ++i) {
                    const auto b = static_cast<unsigned char>(text_[i]);
                    if (b < 0x20 || b >= 0x80) {
                        end = i;
                        break;
                    }
                }
                out.append(text_.substr(pos_, end - pos_));
                pos_ = end;
                continue;
            }
            ++pos_;  // backslash
            if (!ReadEscape(out)) {
                Fail("bad escape");
                return std::nullopt;
            }
        }
    }

    bool ReadEscape(std::string& out) {
        if (AtEnd()) {
            return false;
        }
        const char c = text_[pos_++];
        switch (c) {
            case '"':
            case '\\':
            case '/':
                out.push_back(c);
                return true;
            case 'b':
                out.push_back('\b');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'u':
                break;
            default:
                return false;
        }
        const std::optional<std::uint32_t> unit = ReadHex4();
        if (!unit) {
            return false;
        }
        std::uint32_t cp = *unit;
        if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return false;  // a low surrogate without its high one
        }
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (!Literal("\\u")) {
                return false;
            }
            const std::optional<std::uint32_t> low = ReadHex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) {
                return false;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        }
        text::AppendUtf8(out, static_cast<char32_t>(cp));
        return true;
    }

    std::string_view text_;
    const Limits& limits_;
    std::size_t pos_ = 0;
    std::size_t values_ = 0;
    std::string error_;
    std::size_t errorOffset_ = 0;
};

}  // namespace

// The Reader keeps a reference to limits, which only needs to last for this call.
ParseResult Parse(std::string_view text, const Limits& limits) {
    return Reader(text, limits).Run();
}

}  // namespace zelvaro::json
