#pragma once
// The agent's filter files: the merged list every search reads, and the daily refresh
// of the maker's Filters.ini. Both files live in the agent's folder (the plug-in's
// folder), next to the scratch file FiltersTemp.ini that a refresh downloads into.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "shared/filters/filter.h"

namespace zelvaro {

// UserFilters.ini, then Filters.ini, merged (shared/filters/filter.h).
[[nodiscard]] FilterList LoadFilters(const std::filesystem::path& agentDirectory);

// The age of a file written at `lastWrite`, seen at `now`: local midnight of today
// minus the local time of the write, in days, rounded to the nearest whole number
// (halves to even). A file written today is 0 or less.
[[nodiscard]] long FiltersAgeDays(std::chrono::system_clock::time_point lastWrite,
                                  std::chrono::system_clock::time_point now);

// Whether a refresh is due: FiltersTemp.ini or Filters.ini is missing, Filters.ini's
// age is a day or more, or its time cannot be read.
[[nodiscard]] bool FiltersUpdateDue(const std::filesystem::path& agentDirectory,
                                    std::chrono::system_clock::time_point now);

enum class FiltersUpdateResult {
    EmptyBody,        // nothing arrived: nothing changes
    TempWriteFailed,  // FiltersTemp.ini could not be written
    TooSmall,         // 500 bytes or less: Filters.ini stays
    NotSuccessful,    // the response was no success (2xx): Filters.ini stays
    NoFilters,        // the body has no section with a Url: Filters.ini stays
    WriteFailed,      // Filters.ini could not be replaced; the old one stays
    Replaced,
};

// What the agent does with a downloaded filter file: the body goes to FiltersTemp.ini;
// a body of more than 500 bytes from a successful response that holds at least one
// filter replaces Filters.ini (atomically), rewritten line by line with CR LF.
// `httpStatus` is the response's status code (nothing when there was none).
[[nodiscard]] FiltersUpdateResult ApplyFiltersDownload(const std::filesystem::path& agentDirectory,
                                                       std::optional<int> httpStatus,
                                                       std::string_view body);

}  // namespace zelvaro
