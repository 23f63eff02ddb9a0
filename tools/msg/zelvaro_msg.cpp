// zelvaro-msg: talks to the message layer from a shell, for scripting the player and
// for diagnosis. Run "zelvaro-msg --help" for the commands.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "shared/msg/message_layer.h"
#include "shared/text/text_codec.h"

namespace {

using namespace zelvaro::msg;

// The answer `serve` gives to text records (the agent link's "handled" value).
constexpr std::int64_t kCopyDataHandled = 0x2A5C1003;

// The help text printed by "--help"; the exit statuses and output rules it states are those that
// Run, PrintResult, NoWindow and main produce.
constexpr const char* kUsage = R"(usage: zelvaro-msg COMMAND ...

Talks to Zelvaro windows (the player, the lyrics display, the agent) through the
message layer of the current user's runtime directory.

commands:
  list                                 live windows: handle, class, pid (tab-separated)
  send HANDLE|CLASS MSG WPARAM LPARAM  sends a message; prints the result and, on a
                                       second line, the reply data if there is any
  text HANDLE|CLASS TEXT               sends TEXT as a text record (WM_COPYDATA,
                                       dwData 16); prints the result
  broadcast-register NAME WPARAM LPARAM
                                       registers the message NAME, prints its number and
                                       broadcasts it to every window
  serve CLASS                          creates a window of CLASS that prints each message
                                       it receives, one line each, answers text records
                                       with 0x2A5C1003 and everything else with 0, until
                                       interrupted

Text from other programs (class names, reply data, text records) is printed with
control characters and bytes that are not UTF-8 as \xNN and the backslash as \\.

A target that reads as a number is a window handle, anything else a class name (the
live window of that class with the lowest handle). Numbers are decimal (optionally
negative) or hexadecimal with 0x. A send that is refused, times out or finds no
window prints 0 and exits with 1. Bad usage, or output that cannot be written, exits
with 2.

examples:
  zelvaro-msg send "Winamp v1.x" 0x400 0 104     player status (1 playing, 3 paused)
  zelvaro-msg text 0x0001a2b3 "Artist - Title"
)";

// Thrown for any bad command line; main turns it into one line on standard error and exit status
// 2.
struct UsageError {
    std::string text;
};

// Decimal with an optional minus, or 0x hexadecimal; 64 bits at most.
std::optional<std::uint64_t> ParseBits(std::string_view text, bool& negative) {
    // A minus applies to both forms, so "-0x10" reads as negative 16; the caller decides whether a
    // minus is allowed.
    negative = false;
    if (text.starts_with('-')) {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    // No more digits than the largest 64-bit value can have in that base: 16 hexadecimal or 20
    // decimal. An empty text, or a bare "-" or "0x", fails here.
    if (text.empty() || text.size() > (base == 16 ? 16u : 20u)) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        // Checked before multiplying, so a value that would pass 2^64 - 1 fails instead of
        // wrapping; "18446744073709551616" fails on its last digit.
        if (value >
            (UINT64_MAX - static_cast<std::uint64_t>(digit)) / static_cast<unsigned>(base)) {
            return std::nullopt;
        }
        value = value * static_cast<unsigned>(base) + static_cast<std::uint64_t>(digit);
    }
    return value;
}

// A negative value may reach 2^63, the size of INT64_MIN, and no more.
std::int64_t ParseParam(std::string_view text, const char* what) {
    bool negative = false;
    const auto bits = ParseBits(text, negative);
    if (!bits || (negative && *bits > static_cast<std::uint64_t>(INT64_MAX) + 1)) {
        throw UsageError{std::string(what) + " is not a number: " + std::string(text)};
    }
    // Hexadecimal values above INT64_MAX keep their bits (two's complement).
    return negative ? static_cast<std::int64_t>(0 - *bits) : static_cast<std::int64_t>(*bits);
}

// Negative numbers are refused here, although ParamParam-style wrapping would give them bits;
// "0x400" gives 1024.
std::uint32_t ParseMessage(std::string_view text) {
    bool negative = false;
    const auto bits = ParseBits(text, negative);
    if (!bits || negative || *bits > UINT32_MAX) {
        throw UsageError{"MSG must be a number from 0 to 0xFFFFFFFF: " + std::string(text)};
    }
    return static_cast<std::uint32_t>(*bits);
}

// A handle when the text reads as a number, else the window of that class.
std::optional<WindowHandle> ResolveTarget(std::string_view text) {
    bool negative = false;
    // Anything that parses as a number is taken as a handle, so a class whose name is all digits
    // cannot be reached by name.
    if (const auto bits = ParseBits(text, negative)) {
        if (negative || *bits > UINT32_MAX) {
            throw UsageError{"window handle out of range: " + std::string(text)};
        }
        return static_cast<WindowHandle>(*bits);
    }
    // The class name is looked up only when the text is not a number.
    const WindowHandle found = FindWindow(text);
    if (found == kNoWindow) {
        return std::nullopt;
    }
    return found;
}

// Text that other processes supply (class names, reply data, text records), made safe
// for a terminal: control characters (C0, DEL and C1), bytes that are not UTF-8 and the
// backslash are written as \xNN and \\, and in a quoted field the quote as \", so no
// text can move the cursor, retitle the window or otherwise drive the terminal.
std::string Printable(std::string_view bytes, bool quoted = false) {
    // With "a\x1b", the escape byte becomes "\x1b", and a backslash in the text is doubled, so an
    // escape written by this function cannot be confused with one in the input.
    std::string out;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        const char32_t cp = zelvaro::text::NextCodePoint(bytes, pos);
        // A 0xFFFD that did not take the three bytes of its own UTF-8 form counts as a decoding
        // failure, and each byte it consumed is escaped.
        const bool invalid = cp == 0xFFFD && pos - start != 3;
        if (invalid || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
            for (std::size_t i = start; i < pos; ++i) {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x",
                              static_cast<unsigned char>(bytes[i]));
                out += escaped;
            }
        } else if (cp == '\\' || (quoted && cp == '"')) {
            out += '\\';
            out += static_cast<char>(cp);
        } else {
            out.append(bytes.substr(start, pos - start));
        }
    }
    return out;
}

// argc counts the program and the command too, so "send" wants 6: program, send, target, MSG,
// WPARAM and LPARAM.
void Expect(int argc, int wanted, const char* usage) {
    if (argc != wanted) {
        throw UsageError{std::string("usage: zelvaro-msg ") + usage};
    }
}

// The 0 on standard output matches the output of a send that got no answer, so a script reads one
// line either way; status 1, not 2.
int NoWindow(std::string_view target) {
    std::fprintf(stderr, "zelvaro-msg: no window %.*s\n", static_cast<int>(target.size()),
                 target.data());
    std::printf("0\n");
    return 1;
}

// The result is printed even when no answer came, so standard output always holds one number; only
// the status and the line on standard error show the failure.
int PrintResult(const SendResult& result) {
    std::printf("%lld\n", static_cast<long long>(result.result));
    if (!result.data.empty()) {
        std::printf("%s\n", Printable(result.data).c_str());
    }
    if (!result.answered) {
        std::fprintf(stderr, "zelvaro-msg: no answer (refused, timed out or gone)\n");
        return 1;
    }
    return 0;
}

// A problem with the runtime directory is reported as a warning only; the windows are still listed
// and the status stays 0.
int List() {
    if (const auto problem = RuntimeDirectoryProblem(); !problem.empty()) {
        std::fprintf(stderr, "zelvaro-msg: %s\n", problem.c_str());
    }
    for (const auto& window : EnumWindows()) {
        std::printf("0x%08x\t%s\t%d\n", window.handle, Printable(window.className).c_str(),
                    static_cast<int>(window.pid));
    }
    return 0;
}

// Set only by the signal handler and read by Serve's loop; sig_atomic_t and volatile make that
// access defined for a handler.
volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

// Each received message is printed and flushed at once, so a reader on a pipe sees it as it
// arrives; text records with the text tag get kCopyDataHandled as reply, everything else 0.
int Serve(std::string_view className) {
    auto created = CreateWindow(className, [](const Message& m) -> MessageReply {
        std::printf("window=0x%08x msg=0x%04x wParam=%lld lParam=%lld", m.window, m.msg,
                    static_cast<long long>(m.wParam), static_cast<long long>(m.lParam));
        MessageReply reply = 0;
        if (m.msg == WM_COPYDATA) {
            const auto data = ParseCopyData(m.payload);
            std::printf(" dwData=%llu cbData=%zu", static_cast<unsigned long long>(data->dwData),
                        data->bytes.size());
            const auto record = ParseTextRecord(m.payload);
            if (data->dwData == kTextRecordTag && record) {
                std::printf(" text=\"%s\"", Printable(record->text, true).c_str());
                reply = kCopyDataHandled;
            }
        } else if (!m.payload.empty()) {
            std::printf(" payload=%zu bytes", m.payload.size());
        }
        std::printf("\n");
        std::fflush(stdout);
        return reply;
    });
    if (!created.window) {
        std::fprintf(stderr, "zelvaro-msg: %s\n", created.message.c_str());
        return 1;
    }
    // SIGINT and SIGTERM only set the flag; the loop below sees it between calls to
    // ProcessMessages, each given 500 milliseconds, and returns normally.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::printf("serving 0x%08x %s\n", created.window->Handle(),
                created.window->ClassName().c_str());
    std::fflush(stdout);
    while (!interrupted) {
        ProcessMessages(std::chrono::milliseconds(500));
    }
    // Returning lets the window leave scope through its destructor instead of the process ending
    // inside a signal.
    return 0;  // the window and its endpoint go here
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        throw UsageError{"missing command (try --help)"};
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "list") {
        Expect(argc, 2, "list");
        return List();
    }
    if (command == "send") {
        Expect(argc, 6, "send HANDLE|CLASS MSG WPARAM LPARAM");
        // Every argument is parsed before the target is looked up, so a bad number is a usage
        // error before any window is searched or sent to.
        const auto msg = ParseMessage(argv[3]);
        const auto wParam = ParseParam(argv[4], "WPARAM");
        const auto lParam = ParseParam(argv[5], "LPARAM");
        const auto target = ResolveTarget(argv[2]);
        return target ? PrintResult(SendMessage(*target, msg, wParam, lParam)) : NoWindow(argv[2]);
    }
    if (command == "text") {
        Expect(argc, 4, "text HANDLE|CLASS TEXT");
        const auto target = ResolveTarget(argv[2]);
        return target ? PrintResult(SendTextRecord(*target, argv[3])) : NoWindow(argv[2]);
    }
    if (command == "broadcast-register") {
        Expect(argc, 5, "broadcast-register NAME WPARAM LPARAM");
        const auto wParam = ParseParam(argv[3], "WPARAM");
        const auto lParam = ParseParam(argv[4], "LPARAM");
        const auto id = RegisterWindowMessage(argv[2]);
        // The number is printed and flushed before the broadcast, so a script has it even though
        // the broadcast's own result is not checked.
        std::printf("0x%04x\n", id);
        std::fflush(stdout);
        SendMessage(HWND_BROADCAST, id, wParam, lParam);
        return 0;
    }
    if (command == "serve") {
        Expect(argc, 3, "serve CLASS");
        return Serve(argv[2]);
    }
    throw UsageError{"unknown command: " + std::string(command) + " (try --help)"};
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering makes each printed line reach a pipe at once, which Serve's output and the
    // list rely on.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines reach a pipe as they are printed
    int status = 0;
    try {
        status = Run(argc, argv);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "zelvaro-msg: %s\n", e.text.c_str());
        return 2;
    }
    // A script must not take a cut-off answer (full disk, closed pipe) for a whole one.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "zelvaro-msg: cannot write the output\n");
        return 2;
    }
    return status;
}
