/*
 * Routes user messages to one process-wide handler, by default a single line on stderr per
 * message. ScopedUserMessageHandler swaps a new handler in and hands the old one back when it
 * ends, so guards must end in reverse order.
 */
#include "shared/platform/user_message.h"

#include <cstdio>
#include <utility>

namespace zelvaro {
namespace {

void WriteToStderr(const UserMessage& m) {
    const char* kind = m.kind == MessageKind::Error     ? "error"
                       : m.kind == MessageKind::Warning ? "warning"
                                                        : "note";
    std::string line = kind;
    if (!m.caption.empty()) {
        line += ": " + m.caption;
    }
    line += ": " + m.text;
    // Line breaks become blanks so every message stays on one stderr line.
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

UserMessageHandler& Handler() {
    static UserMessageHandler handler = WriteToStderr;
    return handler;
}

}  // namespace

void ShowUserMessage(MessageKind kind, std::string_view caption, std::string_view text) {
    const UserMessage m{kind, std::string(caption), std::string(text)};
    // An empty handler installed through a guard falls back to stderr instead of throwing
    // bad_function_call.
    if (auto& h = Handler()) {
        h(m);
    } else {
        WriteToStderr(m);
    }
}

ScopedUserMessageHandler::ScopedUserMessageHandler(UserMessageHandler handler)
    : previous_(std::exchange(Handler(), std::move(handler))) {}

ScopedUserMessageHandler::~ScopedUserMessageHandler() {
    Handler() = std::move(previous_);
}

}  // namespace zelvaro
