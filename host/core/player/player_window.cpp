/*
 * Turns messages sent to the player window into calls on the PlayerControl it was built with.
 * HandleMessage sends WM_USER messages to Query, whose code travels in lParam and whose argument
 * travels in wParam. It sends WM_COMMAND messages to Command, whose id is wParam's low word. Query
 * answers a number, and for the two entry-text queries it also answers a string. Command answers
 * nothing, so a command message always gets the default reply of 0.
 */
#include "host/core/player/player_window.h"

#include "host/core/player/player_control.h"
#include "shared/msg/message_constants.h"
#include "shared/player/player_access.h"

namespace zelvaro::host {

namespace query = zelvaro::player_query;
namespace command = zelvaro::player_command;

WindowReply PlayerWindow::HandleMessage(std::uint32_t message, std::int64_t wParam,
                                        std::int64_t lParam) {
    if (message == msg::WM_USER) {
        // Query takes the code first, then the query's argument.
        return Query(lParam, wParam);
    }
    if (message == msg::WM_COMMAND) {
        // As with window menus, the id is the low word; the high word is a
        // notification code that commands from menus and plug-ins leave 0.
        Command(static_cast<int>(wParam & 0xFFFF));
    }
    // Commands, unknown messages and unknown codes all get a result of 0 with no string.
    return {};
}

WindowReply PlayerWindow::Query(std::int64_t code, std::int64_t wParam) {
    switch (code) {
        case query::kPlayingState:
            return {static_cast<int>(player_.State()), {}};
        case query::kPosition:
            // wParam chooses the measure: 0 gives the position in milliseconds and 1 gives the
            // length in seconds; any other value answers 0.
            if (wParam == 0) {
                return {player_.PositionMs(), {}};
            }
            if (wParam == 1) {
                return {player_.LengthSec(), {}};
            }
            return {};
        case query::kSeek:
            // The requested milliseconds pass through unchanged, and SeekMs's 0 or -1 becomes the
            // reply.
            return {player_.SeekMs(wParam), {}};
        case query::kPlaylistLength:
            return {static_cast<std::int64_t>(player_.Count()), {}};
        case query::kPlaylistIndex:
            return {static_cast<std::int64_t>(player_.CurrentIndex()), {}};
        case query::kEntryFileName:
        // Both text queries take the entry index from wParam. An index out of range answers 0 with
        // no string; a found entry answers 1 with its text in data.
        case query::kEntryTitle: {
            auto text =
                code == query::kEntryFileName ? player_.FileName(wParam) : player_.Title(wParam);
            if (!text) {
                return {};
            }
            return {1, std::move(text)};
        }
        default:
            return {};
    }
}

void PlayerWindow::Command(int id) {
    switch (id) {
        case command::kPrevious:
            player_.Previous();
            break;
        case command::kPlay:
            player_.Play();
            break;
        case command::kPause:
            player_.Pause();
            break;
        case command::kStop:
            player_.Stop();
            break;
        case command::kNext:
            player_.Next();
            break;
        case command::kVolumeUp:
            player_.VolumeUp();
            break;
        case command::kVolumeDown:
            player_.VolumeDown();
            break;
        case command::kForward5s:
            player_.Forward5s();
            break;
        case command::kBack5s:
            player_.Back5s();
            break;
        // Ids not listed here do nothing.
        default:
            break;
    }
}

}  // namespace zelvaro::host
