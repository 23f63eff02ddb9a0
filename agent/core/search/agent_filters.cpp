#include "agent/core/search/agent_filters.h"

#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <string>

#include "agent/core/search/text_lines.h"
#include "shared/platform/file_io.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

constexpr std::string_view kFiltersFile = "Filters.ini";
constexpr std::string_view kUserFiltersFile = "UserFilters.ini";
constexpr std::string_view kTempFile = "FiltersTemp.ini";
// A body this size or smaller is taken for an error notice, not a filter file.
constexpr std::size_t kSmallestFilterFile = 500;

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long DaysFromCivil(long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// Local wall-clock time as days and a fraction, the way a calendar reads it, so that
// a change of daylight saving time between the two moments does not count.
double LocalDays(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto secs = floor<seconds>(t);
    const std::time_t tt = system_clock::to_time_t(secs);
    std::tm tm{};
    localtime_r(&tt, &tm);
    const double fraction = duration<double>(t - secs).count();
    return static_cast<double>(DaysFromCivil(tm.tm_year + 1900,
                                             static_cast<unsigned>(tm.tm_mon + 1),
                                             static_cast<unsigned>(tm.tm_mday))) +
           (tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + fraction) / 86400.0;
}

std::optional<std::chrono::system_clock::time_point> LastWriteTime(
    const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return std::nullopt;
    }
    using namespace std::chrono;
    return system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
}

bool Exists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

}  // namespace

FilterList LoadFilters(const std::filesystem::path& agentDirectory) {
    return LoadFilterFiles(agentDirectory / kUserFiltersFile, agentDirectory / kFiltersFile);
}

long FiltersAgeDays(std::chrono::system_clock::time_point lastWrite,
                    std::chrono::system_clock::time_point now) {
    const double midnight = std::floor(LocalDays(now));
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<long>(std::nearbyint(midnight - LocalDays(lastWrite)));
}

bool FiltersUpdateDue(const std::filesystem::path& agentDirectory,
                      std::chrono::system_clock::time_point now) {
    const auto filters = agentDirectory / kFiltersFile;
    if (!Exists(agentDirectory / kTempFile) || !Exists(filters)) {
        return true;
    }
    const auto written = LastWriteTime(filters);
    return !written || FiltersAgeDays(*written, now) >= 1;
}

FiltersUpdateResult ApplyFiltersDownload(const std::filesystem::path& agentDirectory,
                                         std::optional<int> httpStatus, std::string_view body) {
    if (body.empty()) {
        return FiltersUpdateResult::EmptyBody;
    }
    const auto temp = agentDirectory / kTempFile;
    if (!WriteFileAtomically(temp, body).ok()) {
        return FiltersUpdateResult::TempWriteFailed;
    }
    if (body.size() <= kSmallestFilterFile) {
        return FiltersUpdateResult::TooSmall;
    }
    // An error page of any size would otherwise wipe out every filter the user has.
    if (!httpStatus || *httpStatus < 200 || *httpStatus > 299) {
        return FiltersUpdateResult::NotSuccessful;
    }
    if (ReadFilterFile(temp, false).empty()) {
        return FiltersUpdateResult::NoFilters;
    }
    const FileReadResult read = ReadFileBytes(temp);
    if (!read.ok()) {
        return FiltersUpdateResult::TempWriteFailed;
    }
    const std::string text = text::DecodeFileBytes(read.bytes).text;
    const std::string rewritten = LinesWithCrLf(text);
    if (!WriteFileAtomically(agentDirectory / kFiltersFile, text::EncodeForFile(rewritten)).ok()) {
        return FiltersUpdateResult::WriteFailed;
    }
    return FiltersUpdateResult::Replaced;
}

}  // namespace zelvaro
