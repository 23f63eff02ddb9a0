/*
 * Turns MPRIS property values into the player's terms. Status strings become a PlayState, metadata
 * becomes a display title, and track URLs become a local path or a file name. Also checks D-Bus
 * object paths and steps the volume within 0 to 1.
 */
#include "host/core/follow/mpris_mapping.h"

#include <algorithm>

#include "shared/text/percent_encoding.h"

namespace zelvaro::host::mpris {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Lowers ASCII letters only; every other byte is compared as it is.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
        if (lower(text[i]) != lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// The URL's path: after "scheme://authority", without query and fragment.
std::string_view UrlPath(std::string_view url) {
    if (const auto scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
        const auto slash = url.find('/');
        url = slash == std::string_view::npos ? std::string_view() : url.substr(slash);
    }
    if (const auto end = url.find_first_of("?#"); end != std::string_view::npos) {
        url = url.substr(0, end);
    }
    return url;
}

}  // namespace

PlayState StateFromStatus(std::string_view playbackStatus) {
    if (playbackStatus == "Playing") {
        return PlayState::Playing;
    }
    if (playbackStatus == "Paused") {
        return PlayState::Paused;
    }
    // Any other string, "Stopped" and unknown values alike, maps to Stopped.
    return PlayState::Stopped;
}

std::string TitleOf(const Metadata& metadata) {
    if (metadata.title.empty()) {
        // Without a title, the file name from the URL is used. Otherwise empty artists are skipped
        // and the rest are joined, as in "A, B - Title".
        return FileNameOf(metadata.url);
    }
    std::string artist;
    for (const auto& a : metadata.artists) {
        if (a.empty()) {
            continue;
        }
        if (!artist.empty()) {
            artist += ", ";
        }
        artist += a;
    }
    return artist.empty() ? metadata.title : artist + " - " + metadata.title;
}

std::string FilePathOf(std::string_view url) {
    constexpr std::string_view kScheme = "file://";
    if (!StartsWithNoCase(url, kScheme)) {
        return {};
    }
    const std::string_view rest = url.substr(kScheme.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    const std::string_view host = rest.substr(0, slash);
    // Only an empty host or "localhost" in any case passes; the size check refuses "localhostx".
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) {
        return {};  // a file on another machine
    }
    // The query and fragment are cut off before decoding, so an encoded "%3F" stays part of the
    // path.
    std::string path = text::PercentDecode(UrlPath(url));
    // A NUL cannot be part of a path: such a URL names no file here.
    if (path.find('\0') != std::string::npos) {
        return {};
    }
    return path;
}

std::string FileNameOf(std::string_view url) {
    const std::string_view path = UrlPath(url);
    const auto slash = path.rfind('/');
    return text::PercentDecode(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool IsObjectPath(std::string_view path) {
    if (path == "/") {
        return true;
    }
    // Apart from "/", the path must start with '/', must not end with it, and its elements may use
    // only [A-Za-z0-9_], separated by single slashes.
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') {
        return false;
    }
    char previous = 0;
    for (const char c : path) {
        const bool element =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!element && c != '/') {
            return false;
        }
        if (c == '/' && previous == '/') {
            return false;
        }
        previous = c;
    }
    return true;
}

double SteppedVolume(double volume, int direction) {
    if (direction > 0) {
        // Going up, a volume at or above 1.0 is returned unchanged and any other is capped at 1.0;
        // going down, the floor is 0.
        return volume >= 1.0 ? volume : std::min(1.0, volume + kVolumeStep);
    }
    return std::max(0.0, volume - kVolumeStep);
}

}  // namespace zelvaro::host::mpris
