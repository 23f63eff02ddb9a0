/*
 * Keeps every log entry of the run in memory and, on each AddToLog, rewrites the whole file from
 * them, each entry as one line with its time text.
 */
#include "plugin/core/log/plugin_log.h"

#include <ctime>

#include "shared/platform/file_io.h"
#include "shared/text/text_codec.h"

namespace zelvaro {

std::string LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the conversion fails, the time text is left empty rather than stopping the entry.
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
        // Doubling leaves a lone '>' as the boundary: where "a>b" becomes "[t]a>>b>" before what.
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
    // Without a path the entry stays only in memory until a later call has one.
    if (filePath_.empty()) {
        return false;
    }
    std::string content;
    for (const LogEntry& entry : entries_) {
        content += FormatLogLine(entry);
    }
    // Replaced whole or not at all: a full disk must not cost the entries already there.
    return WriteFileAtomically(filePath_, text::EncodeForFile(content)).ok();
}

}  // namespace zelvaro
