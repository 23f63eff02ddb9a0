/*
 * Reads lyric-site filter records from profile files, merges them by Url into one list and writes
 * the list back. LoadFilterFiles reads the user's file, then the maker's, passing every record
 * through AddOrReplaceFilter, so a maker record whose Url the user already has overwrites that
 * entry's texts while its position and Enabled stay. SaveFilterList loads the user's file before
 * writing, so that sections and keys it does not write survive the save.
 */
#include "shared/filters/filter.h"

#include <algorithm>

#include "shared/profile/profile_document.h"

namespace zelvaro {

void AddOrReplaceFilter(FilterList& list, TFilter record) {
    // Only the first entry with an equal Url is touched; later entries with the same Url stay as
    // they are.
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&](const TFilter& f) { return f.Url == record.Url; });
    if (same == list.end()) {
        list.push_back(std::move(record));
        return;
    }
    same->Url = std::move(record.Url);
    same->Description = std::move(record.Description);
    same->Author = std::move(record.Author);
    same->AuthorWeb = std::move(record.AuthorWeb);
    same->RegExpr = std::move(record.RegExpr);
    same->RegExprSecondary = std::move(record.RegExprSecondary);
}

std::vector<TFilter> ReadFilterFile(const std::filesystem::path& file, bool readEnabled) {
    profile::ProfileDocument doc;
    // An unreadable file counts as one without sections, like a missing one.
    (void)doc.Load(file);
    std::vector<TFilter> filters;
    for (const std::string& section : doc.SectionNames()) {
        TFilter f;
        f.Url = doc.ReadString(section, "Url", "");
        if (f.Url.empty()) {
            continue;
        }
        f.Description = doc.ReadString(section, "Description", "n/a");
        f.Author = doc.ReadString(section, "Author", "n/a");
        f.RegExpr = doc.ReadString(section, "RegExpr", "");
        f.RegExprSecondary = doc.ReadString(section, "RegExprSecondary", "");
        // From the maker's file every record reads as enabled; AddOrReplaceFilter never copies
        // Enabled, so this value counts only for sites the user's file lacks.
        f.Enabled = readEnabled ? doc.ReadInt(section, "Enabled", 1) != 0 : true;
        filters.push_back(std::move(f));
    }
    return filters;
}

FilterList LoadFilterFiles(const std::filesystem::path& userFilters,
                           const std::filesystem::path& makerFilters) {
    FilterList list;
    for (TFilter& f : ReadFilterFile(userFilters, true)) {
        AddOrReplaceFilter(list, std::move(f));
    }
    for (TFilter& f : ReadFilterFile(makerFilters, false)) {
        AddOrReplaceFilter(list, std::move(f));
    }
    return list;
}

std::string SaveFilterList(const FilterList& list, const std::filesystem::path& userFilters) {
    profile::ProfileDocument doc;
    // If loading fails, its message is returned and nothing is written.
    if (const auto loaded = doc.Load(userFilters); !loaded.ok()) {
        return loaded.message;
    }
    for (std::size_t n = 0; n < list.size(); ++n) {
        const TFilter& f = list[n];
        // Sections follow list position: the third entry goes to Filter2.
        const std::string section = "Filter" + std::to_string(n);
        const std::pair<const char*, std::string_view> keys[] = {
            {"Url", f.Url},
            {"Description", f.Description},
            {"Author", f.Author},
            {"AuthorWeb", ""},
            {"RegExpr", f.RegExpr},
            {"RegExprSecondary", f.RegExprSecondary},
            {"Enabled", f.Enabled ? "1" : "0"},
        };
        for (const auto& [key, value] : keys) {
            // The first failing write ends the save before Save is called, so the file on disk is
            // left as it was and that write's message is returned.
            if (const auto written = doc.WriteString(section, key, value); !written.ok()) {
                return written.message;
            }
        }
    }
    const auto saved = doc.Save(userFilters);
    return saved.ok() ? std::string() : saved.message;
}

}  // namespace zelvaro
