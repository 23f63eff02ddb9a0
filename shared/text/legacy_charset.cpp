#include "shared/text/legacy_charset.h"

#include <uchardet.h>

#include <array>
#include <cerrno>
#include <memory>

#include <iconv.h>

#include "shared/text/text_codec.h"

namespace zelvaro::text {
namespace {

struct NonLatinCharset {
    std::string_view detected;  // as the detector names it
    std::string_view iconvName;
    bool multiByte;
};

// The charsets of non-Latin scripts the detector can name, read with the superset
// that Windows wrote them in (CP932 keeps 0x5C a backslash, where Shift_JIS makes it
// a yen sign). Latin charsets are missing on purpose: those files stay Windows-1252.
constexpr std::array<NonLatinCharset, 22> kNonLatin = {{
    {"GB18030", "GB18030", true},
    {"GB2312", "GB18030", true},
    {"GBK", "GB18030", true},
    {"BIG5", "CP950", true},
    {"EUC-TW", "EUC-TW", true},
    {"SHIFT_JIS", "CP932", true},
    {"EUC-JP", "EUC-JP", true},
    {"EUC-KR", "CP949", true},
    {"UHC", "CP949", true},
    {"WINDOWS-1251", "WINDOWS-1251", false},
    {"KOI8-R", "KOI8-R", false},
    {"KOI8-U", "KOI8-U", false},
    {"IBM866", "IBM866", false},
    {"IBM855", "IBM855", false},
    {"ISO-8859-5", "ISO-8859-5", false},
    {"MAC-CYRILLIC", "MAC-CYRILLIC", false},
    {"X-MAC-CYRILLIC", "MAC-CYRILLIC", false},
    {"ISO-8859-7", "ISO-8859-7", false},
    {"WINDOWS-1253", "WINDOWS-1253", false},
    {"ISO-8859-8", "ISO-8859-8", false},
    {"WINDOWS-1255", "WINDOWS-1255", false},
    {"TIS-620", "TIS-620", false},
}};

// How much of a script a text must hold before its charset is trusted. A few
// accented Latin letters ("ñññ ééé") can pass for Greek or Cyrillic; a line of real
// text cannot.
constexpr std::size_t kMinScriptCharsSingleByte = 16;
constexpr std::size_t kMinScriptCharsMultiByte = 8;

std::string DetectorAnswer(std::string_view bytes) {
    const std::unique_ptr<uchardet, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                         &uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) {
        return {};
    }
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name != nullptr ? std::string(name) : std::string();
}

// A character of a non-Latin script: past the Latin blocks, and not general
// punctuation, symbols or a replacement mark.
bool IsScriptChar(char32_t cp) {
    return cp >= 0x0370 && !(cp >= 0x2000 && cp <= 0x2BFF) && cp != 0xFFFD;
}

bool IsAsciiLetter(char32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}

// Whether decoded text reads as a non-Latin script: enough script characters, in
// words that are mostly free of ASCII letters. Latin text forced through a wrong code
// page keeps its ASCII letters around the converted bytes ("Cr\u0438me"), which real
// Cyrillic or CJK text seldom has.
bool ReadsAsScript(std::string_view utf8, std::size_t minScriptChars) {
    std::size_t scriptChars = 0;
    std::size_t scriptWords = 0;
    std::size_t mixedWords = 0;
    bool wordHasScript = false;
    bool wordHasAscii = false;
    const auto endWord = [&] {
        if (wordHasScript) {
            ++scriptWords;
            mixedWords += wordHasAscii ? 1 : 0;
        }
        wordHasScript = wordHasAscii = false;
    };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = NextCodePoint(utf8, pos);
        if (IsScriptChar(cp)) {
            ++scriptChars;
            wordHasScript = true;
        } else if (IsAsciiLetter(cp)) {
            wordHasAscii = true;
        } else {
            endWord();
        }
    }
    endWord();
    return scriptChars >= minScriptChars && mixedWords * 5 <= scriptWords;
}

class Converter {
public:
    explicit Converter(const std::string& from) : cd_(::iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (ok()) {
            ::iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    [[nodiscard]] bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    [[nodiscard]] iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

bool IsAutoLegacyCharset(std::string_view legacyCharset) {
    const std::string_view s = Trim(legacyCharset);
    return s.empty() || EqualsIgnoreAsciiCase(s, kAutoLegacyCharset);
}

std::optional<std::string> DetectLegacyCharset(std::string_view bytes) {
    const std::string answer = DetectorAnswer(bytes);
    for (const NonLatinCharset& c : kNonLatin) {
        if (!EqualsIgnoreAsciiCase(answer, c.detected)) {
            continue;
        }
        const std::string name(c.iconvName);
        const auto text = ConvertToUtf8(bytes, name, true);
        if (text && ReadsAsScript(*text, c.multiByte ? kMinScriptCharsMultiByte
                                                     : kMinScriptCharsSingleByte)) {
            return name;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset,
                                         bool strict) {
    const Converter converter{std::string(Trim(charset))};
    if (!converter.ok()) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    std::array<char, 4096> buffer;
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    const auto drain = [&](char** inPtr, std::size_t* inCount) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t r = ::iconv(converter.get(), inPtr, inCount, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
        return r == static_cast<std::size_t>(-1) ? errno : 0;
    };
    while (inLeft > 0) {
        const int error = drain(&in, &inLeft);
        if (error == 0 || error == E2BIG) {
            continue;
        }
        // EILSEQ (not valid here) or EINVAL (cut off at the end).
        if (strict) {
            return std::nullopt;
        }
        AppendUtf8(out, 0xFFFD);
        ++in;
        --inLeft;
        ::iconv(converter.get(), nullptr, nullptr, nullptr, nullptr);
    }
    // Stateful charsets may owe a shift back to the initial state.
    while (drain(nullptr, nullptr) == E2BIG) {
    }
    return out;
}

}  // namespace zelvaro::text
