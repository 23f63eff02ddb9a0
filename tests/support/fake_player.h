/*
 * Runs a message handler on a real window created through the message layer, so code that talks to
 * the player can be tested against it. WM_COMMAND messages are logged, and kPlay also switches the
 * state to playing. WM_USER messages are queries chosen by lParam, with wParam as their argument.
 * Tests fill the public fields before the code under test sends queries and read commands
 * afterwards; Vanish destroys the window.
 */
#pragma once
// A player window of class "Winamp v1.x" living in the test process, answering the
// player's queries from fields the test sets, and recording the commands it receives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/msg/message_layer.h"
#include "shared/player/player_access.h"

namespace zelvaro::testing {

// One playlist item, returned by the file-name and title queries.
struct FakePlayerEntry {
    std::string fileName;
    std::string title;
};

class FakePlayer {
public:
    // The handler captures this, so the FakePlayer must stay at its address while the window
    // exists; window_ destroys the window together with the object.
    FakePlayer() {
        auto created = msg::CreateWindow(kPlayerWindowClass,
                                         [this](const msg::Message& m) { return Handle(m); });
        window_ = std::move(created.window);
    }

    // Returns 0 once Vanish has destroyed the window.
    [[nodiscard]] msg::WindowHandle Handle() const { return window_ ? window_->Handle() : 0; }
    void Vanish() { window_.reset(); }

    std::vector<FakePlayerEntry> playlist;
    int index = 0;
    int state = 0;  // 1 playing, 3 paused, 0 stopped
    std::int32_t positionMs = 0;
    std::int32_t lengthSec = 0;
    // Seeks are stored negated so they can be told apart from command ids; a seek to 0 ms is
    // recorded as 0.
    std::vector<std::int64_t> commands;  // WM_COMMAND ids, and -ms for each seek

private:
    msg::MessageReply Handle(const msg::Message& m) {
        if (m.msg == msg::WM_COMMAND) {
            commands.push_back(m.wParam);
            if (m.wParam == player_command::kPlay) {
                state = 1;
            }
            return 0;
        }
        if (m.msg != msg::WM_USER) {
            return 0;
        }
        // Only the entry queries use this, with wParam as the playlist position.
        const bool inRange = m.wParam >= 0 && m.wParam < static_cast<std::int64_t>(playlist.size());
        switch (m.lParam) {
            case player_query::kPlayingState:
                return state;
            case player_query::kPosition:
                // wParam 0 asks for the position in milliseconds, and any other value asks for the
                // length in seconds.
                return m.wParam == 0 ? positionMs : lengthSec;
            case player_query::kSeek:
                commands.push_back(-m.wParam);
                // Moves the position, so a later position query returns the seek target.
                positionMs = static_cast<std::int32_t>(m.wParam);
                return 0;
            case player_query::kPlaylistLength:
                return static_cast<std::int64_t>(playlist.size());
            case player_query::kPlaylistIndex:
                return index;
            case player_query::kEntryFileName:
                // An entry reply pairs the value 1 with the string; a position outside the
                // playlist gets 0 and no text.
                return inRange ? msg::MessageReply(1, playlist[m.wParam].fileName) : 0;
            case player_query::kEntryTitle:
                return inRange ? msg::MessageReply(1, playlist[m.wParam].title) : 0;
            default:
                return 0;
        }
    }

    std::unique_ptr<msg::Window> window_;
};

}  // namespace zelvaro::testing
