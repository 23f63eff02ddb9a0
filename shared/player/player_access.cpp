/*
 * Talks to the running player through the message layer: finds its window by class, and sends
 * numbered WM_USER queries (code in lParam, argument in wParam) and WM_COMMAND ids. Its executable
 * is found by trying registry keys in a fixed order; when none exists, the user is shown a message
 * and the error is also returned.
 */
#include "shared/player/player_access.h"

#include <algorithm>

#include "shared/msg/message_layer.h"
#include "shared/platform/user_message.h"
#include "shared/registry/registry_file.h"

namespace zelvaro {
namespace {

std::string QueryString(WindowHandle window, std::int64_t code, std::int64_t index) {
    msg::SendResult r = msg::SendMessage(window, msg::WM_USER, index, code);
    // A zero result means the player has no string to give; otherwise the text is in the reply
    // data.
    if (r.result == 0) {
        return {};
    }
    // The player answers without a zero byte; cut at one all the same.
    if (const auto nul = r.data.find('\0'); nul != std::string::npos) {
        r.data.resize(nul);
    }
    return std::move(r.data);
}

// Deletes the `count` characters that precede the last one, as long as there are that
// many, then every double quote: a command line such as "dir/app" "%1" becomes dir/app.
std::string CutBeforeLast(std::string s, std::size_t count) {
    // For the example above (14 bytes, count 5) the erase starts at index 8 and removes `" "%1`,
    // leaving `"dir/app"` before the quotes go.
    if (s.size() > count) {
        s.erase(s.size() - 1 - count, count);
    }
    std::erase(s, '"');
    return s;
}

}  // namespace

WindowHandle FindPlayerWindow() {
    return msg::FindWindow(kPlayerWindowClass);
}

bool IsPlayerRunning() {
    const WindowHandle w = FindPlayerWindow();
    return w != msg::kNoWindow && msg::IsWindow(w);
}

std::int32_t SendPlayerQuery(WindowHandle window, std::int64_t code, std::int64_t wParam) {
    return static_cast<std::int32_t>(msg::SendMessage(window, msg::WM_USER, wParam, code).result);
}

bool PlayerIsPlaying(WindowHandle window) {
    return SendPlayerQuery(window, player_query::kPlayingState) == 1;
}

std::int32_t PlayerPositionMs(WindowHandle window) {
    // Returns -1 for an empty playlist; the same query gives the position with wParam 0 and the
    // length with 1.
    if (SendPlayerQuery(FindPlayerWindow(), player_query::kPlaylistLength) == 0) {
        return -1;
    }
    return SendPlayerQuery(window, player_query::kPosition, 0);
}

std::int32_t PlayerLengthSec(WindowHandle window) {
    if (SendPlayerQuery(window, player_query::kPlaylistLength) == 0) {
        return -1;
    }
    return SendPlayerQuery(window, player_query::kPosition, 1);
}

std::string PlayerEntryFileName(WindowHandle window) {
    const std::int32_t index = SendPlayerQuery(window, player_query::kPlaylistIndex);
    return QueryString(window, player_query::kEntryFileName, index);
}

std::string PlayerEntryTitle(WindowHandle window) {
    const std::int32_t index = SendPlayerQuery(window, player_query::kPlaylistIndex);
    // The title comes back without a trailing extension of up to four characters.
    return StripTitleExtension(QueryString(FindPlayerWindow(), player_query::kEntryTitle, index));
}

std::string StripTitleExtension(std::string_view title) {
    // Walk back over at most five characters (UTF-8 continuation bytes belong to the
    // character they follow).
    std::size_t pos = title.size();
    // Five steps reach a dot followed by at most four characters: "Song.flac" finds it on the
    // fifth step and gives "Song", while "Song.mpeg3" stays whole.
    for (int seen = 0; seen < 5 && pos > 0; ++seen) {
        --pos;
        // Continuation bytes are skipped so a multibyte character counts as one step; pos stops at
        // 0 so the first byte is still checked.
        while (pos > 0 && (static_cast<unsigned char>(title[pos]) & 0xC0) == 0x80) {
            --pos;
        }
        if (title[pos] == '.') {
            return std::string(title.substr(0, pos));
        }
    }
    return std::string(title);
}

// The command id goes in wParam and the reply is discarded.
void SendPlayerCommand(std::int64_t id) {
    (void)msg::SendMessage(FindPlayerWindow(), msg::WM_COMMAND, id, 0);
}

PlayerLocation LocatePlayerExecutable() {
    const registry::RegistryFile reg = registry::RegistryFile::OpenDefault();
    const auto value = [&](std::string_view key, std::string_view name) {
        return reg.ReadValue(key, name).value_or("");
    };
    constexpr std::string_view kAppPaths = kPlayerAppPathsKey;
    constexpr std::string_view kFileCommand =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\Winamp.File\\shell\\Play\\command";
    constexpr std::string_view kUninstall =
        "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Winamp";
    constexpr std::string_view kClassesCommand =
        "HKEY_CLASSES_ROOT\\Applications\\Winamp.File\\shell\\Play\\command";

    // The first existing key wins even when its value is missing, which then yields an empty path.
    if (reg.KeyExists(kAppPaths)) {
        return {value(kAppPaths, "@"), {}};
    }
    if (reg.KeyExists(kFileCommand)) {
        return {CutBeforeLast(value(kFileCommand, "@"), 5), {}};
    }
    if (reg.KeyExists(kUninstall)) {
        return {CutBeforeLast(value(kUninstall, "UninstallString"), 10), {}};
    }
    if (reg.KeyExists(kClassesCommand)) {
        return {CutBeforeLast(value(kClassesCommand, "@"), 5), {}};
    }
    // The message shown has carriage returns turned into newlines, while the returned error keeps
    // the text unchanged.
    std::string shown(kPlayerNotFoundText);
    std::replace(shown.begin(), shown.end(), '\r', '\n');
    ShowUserMessage(MessageKind::Error, "Zelvaro", shown);
    return {{}, std::string(kPlayerNotFoundText)};
}

std::string PlayerDirectory() {
    const std::string exe = LocatePlayerExecutable().executable;
    // Empty when the path holds no '/', otherwise the folder with its trailing slash: "dir/app"
    // gives "dir/".
    const auto slash = exe.find_last_of('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

}  // namespace zelvaro
