#pragma once
// What the player window of class "Winamp v1.x" answers: the query codes (WM_USER,
// code in lParam) and command ids (WM_COMMAND, id in wParam) of
// shared/player/player_access.h that a display plug-in sends, answered from the
// player it is given (the built-in one or a followed one). Every other message and
// code answers 0.

#include <cstdint>
#include <optional>
#include <string>

namespace zelvaro::host {

class PlayerControl;

struct WindowReply {
    std::int64_t result = 0;
    std::optional<std::string> data;  // the string of queries 211 and 212
};

class PlayerWindow {
public:
    explicit PlayerWindow(PlayerControl& player) : player_(player) {}

    [[nodiscard]] WindowReply HandleMessage(std::uint32_t message, std::int64_t wParam,
                                            std::int64_t lParam);

private:
    WindowReply Query(std::int64_t code, std::int64_t wParam);
    void Command(int id);

    PlayerControl& player_;
};

}  // namespace zelvaro::host
