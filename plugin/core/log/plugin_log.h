#pragma once
// The plug-in's error log: an in-memory list of entries that is written out whole to
// "Zelvaro.log" in the plug-ins directory at every call, so the file always holds
// exactly the entries of this run. Meant for rare error reports, not for tracing.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro {

// Where a part of the plug-in sends its log entries (the display window's AddToLog).
using LogFunction = std::function<void(std::string_view where, std::string_view what)>;

struct LogEntry {
    std::string timeText;  // local date and time of the call
    std::string where;     // the operation that reports, e.g. "TSettings.SaveSettings"
    std::string what;      // the message
};

// The local date and time as the user's locale writes it (short date, a blank, long
// time), for example "05/04/24 13:45:07" in the C locale.
[[nodiscard]] std::string LocalTimeText();

// One line of the log file: "[" time "]" where (every ">" doubled) ">" what CR LF.
[[nodiscard]] std::string FormatLogLine(const LogEntry& entry);

class PluginLog {
public:
    using TimeTextSource = std::function<std::string()>;

    static constexpr std::string_view kFileName = "Zelvaro.log";

    // filePath may stay empty until the plug-ins directory is known; entries logged
    // before that are kept and written by the first call that has a path.
    explicit PluginLog(std::filesystem::path filePath = {},
                       TimeTextSource timeText = &LocalTimeText);

    // PluginsDirectory + "Zelvaro.log".
    [[nodiscard]] static std::filesystem::path FilePathIn(
        const std::filesystem::path& pluginsDirectory);

    void SetFilePath(std::filesystem::path filePath) { filePath_ = std::move(filePath); }
    [[nodiscard]] const std::filesystem::path& FilePath() const { return filePath_; }

    // Appends an entry stamped with the current time and rewrites the whole file.
    // A file that cannot be written never stops the caller: the entry stays in the
    // list and reaches the file with the next call that can write it. Returns whether
    // the file was written; callers may ignore it.
    bool AddToLog(std::string_view where, std::string_view what);

    [[nodiscard]] const std::vector<LogEntry>& Entries() const { return entries_; }

    // AddToLog of this log, for the parts that report to it; valid while the log lives.
    [[nodiscard]] LogFunction Sink() {
        return [this](std::string_view where, std::string_view what) { AddToLog(where, what); };
    }

private:
    std::filesystem::path filePath_;
    TimeTextSource timeText_;
    std::vector<LogEntry> entries_;
};

}  // namespace zelvaro
