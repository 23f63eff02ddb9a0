#pragma once
// What the player window of class "Winamp v1.x" answers: the query codes (WM_USER,
// code in lParam) and command ids (WM_COMMAND, id in wParam) that a display plug-in
// sends, answered from the player. Every other message and code answers 0.

#include <cstdint>
#include <optional>
#include <string>

namespace zelvaro::host {

class Player;

inline constexpr std::uint32_t kWmUser = 0x0400;
inline constexpr std::uint32_t kWmCommand = 0x0111;

// Query codes.
inline constexpr std::int64_t kQueryPlayState = 104;
inline constexpr std::int64_t kQueryPosition = 105;  // wParam 0: ms, 1: length in s
inline constexpr std::int64_t kQuerySeek = 106;
inline constexpr std::int64_t kQueryEntryCount = 124;
inline constexpr std::int64_t kQueryEntryIndex = 125;
inline constexpr std::int64_t kQueryFileName = 211;
inline constexpr std::int64_t kQueryTitle = 212;

// Command ids.
inline constexpr int kCommandPrevious = 40044;
inline constexpr int kCommandPlay = 40045;
inline constexpr int kCommandPause = 40046;
inline constexpr int kCommandStop = 40047;
inline constexpr int kCommandNext = 40048;
inline constexpr int kCommandVolumeUp = 40058;
inline constexpr int kCommandVolumeDown = 40059;
inline constexpr int kCommandForward5s = 40060;
inline constexpr int kCommandBack5s = 40061;

struct WindowReply {
    std::int64_t result = 0;
    std::optional<std::string> data;  // the string of queries 211 and 212
};

class PlayerWindow {
public:
    explicit PlayerWindow(Player& player) : player_(player) {}

    [[nodiscard]] WindowReply HandleMessage(std::uint32_t msg, std::int64_t wParam,
                                            std::int64_t lParam);

private:
    WindowReply Query(std::int64_t code, std::int64_t wParam);
    void Command(int id);

    Player& player_;
};

}  // namespace zelvaro::host
