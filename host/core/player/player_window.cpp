#include "host/core/player/player_window.h"

#include "host/core/player/player.h"

namespace zelvaro::host {

WindowReply PlayerWindow::HandleMessage(std::uint32_t msg, std::int64_t wParam,
                                        std::int64_t lParam) {
    if (msg == kWmUser) {
        return Query(lParam, wParam);
    }
    if (msg == kWmCommand) {
        // As with window menus, the id is the low word; the high word is a
        // notification code that commands from menus and plug-ins leave 0.
        Command(static_cast<int>(wParam & 0xFFFF));
    }
    return {};
}

WindowReply PlayerWindow::Query(std::int64_t code, std::int64_t wParam) {
    switch (code) {
        case kQueryPlayState:
            return {static_cast<int>(player_.State()), {}};
        case kQueryPosition:
            if (wParam == 0) {
                return {player_.PositionMs(), {}};
            }
            if (wParam == 1) {
                return {player_.LengthSec(), {}};
            }
            return {};
        case kQuerySeek:
            return {player_.SeekMs(wParam), {}};
        case kQueryEntryCount:
            return {static_cast<std::int64_t>(player_.Count()), {}};
        case kQueryEntryIndex:
            return {static_cast<std::int64_t>(player_.CurrentIndex()), {}};
        case kQueryFileName:
        case kQueryTitle: {
            auto text = code == kQueryFileName ? player_.FileName(wParam) : player_.Title(wParam);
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
        case kCommandPrevious:
            player_.Previous();
            break;
        case kCommandPlay:
            player_.Play();
            break;
        case kCommandPause:
            player_.Pause();
            break;
        case kCommandStop:
            player_.Stop();
            break;
        case kCommandNext:
            player_.Next();
            break;
        case kCommandVolumeUp:
            player_.VolumeUp();
            break;
        case kCommandVolumeDown:
            player_.VolumeDown();
            break;
        case kCommandForward5s:
            player_.Forward5s();
            break;
        case kCommandBack5s:
            player_.Back5s();
            break;
        default:
            break;
    }
}

}  // namespace zelvaro::host
