#pragma once
// How Qt-free code tells the user something: a message box where the program has
// windows, standard error where it has none. Windows install their own handler.

#include <functional>
#include <string>
#include <string_view>

namespace zelvaro {

enum class MessageKind { Information, Warning, Error };

struct UserMessage {
    MessageKind kind = MessageKind::Information;
    std::string caption;
    std::string text;
};

using UserMessageHandler = std::function<void(const UserMessage&)>;

// Shows a message through the installed handler (default: one line on stderr).
void ShowUserMessage(MessageKind kind, std::string_view caption, std::string_view text);

// Installs a handler for the lifetime of the returned guard; the previous one comes
// back when the guard goes.
class ScopedUserMessageHandler {
public:
    explicit ScopedUserMessageHandler(UserMessageHandler handler);
    ~ScopedUserMessageHandler();
    ScopedUserMessageHandler(const ScopedUserMessageHandler&) = delete;
    ScopedUserMessageHandler& operator=(const ScopedUserMessageHandler&) = delete;

private:
    UserMessageHandler previous_;
};

}  // namespace zelvaro
