#include "plugin/core/log/plugin_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// Replaces the file with `bytes`; false when it cannot be created or fully written.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0) {
        ok = false;
    }
    return ok;
}

}  // namespace

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return {};
    }
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &local);
    return std::string(buffer, n);
}

std::string FormatLogLine(const LogEntry& entry) {
    std::string line = "[" + entry.timeText + "]";
    for (const char c : entry.where) {
        line += c;
        if (c == '>') {
            line += '>';  // a single ">" ends the where-text
        }
    }
    line += '>';
    line += entry.what;
    line += "\r\n";
    return line;
}

PluginLog::PluginLog(std::filesystem::path filePath, TimeTextSource timeText)
    : filePath_(std::move(filePath)), timeText_(std::move(timeText)) {}

std::filesystem::path PluginLog::FilePathIn(const std::filesystem::path& pluginsDirectory) {
    return pluginsDirectory / kFileName;
}

bool PluginLog::AddToLog(std::string_view where, std::string_view what) {
    entries_.push_back(
        {timeText_ ? timeText_() : LocalTimeText(), std::string(where), std::string(what)});
    if (filePath_.empty()) {
        return false;
    }
    std::string content;
    for (const LogEntry& entry : entries_) {
        content += FormatLogLine(entry);
    }
    return WriteWholeFile(filePath_, text::EncodeForFile(content));
}

}  // namespace zelvaro
