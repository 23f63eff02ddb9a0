#pragma once
// Lyric-site filters: one record per web site the agent may search, with the
// expressions that cut the lyric text out of that site's pages. The maker's list
// (Filters.ini) and the user's list (UserFilters.ini) are merged into one ordered list;
// the plug-in's preferences and the agent build the list with the same code.

#include <filesystem>
#include <string>
#include <vector>

namespace zelvaro {

struct TFilter {
    std::string Url;  // identifies the filter; compared exactly, case-sensitively
    std::string Description = "n/a";
    std::string Author = "n/a";
    std::string AuthorWeb;
    std::string RegExpr;
    std::string RegExprSecondary;
    bool Enabled = true;

    friend bool operator==(const TFilter&, const TFilter&) = default;
};

using FilterList = std::vector<TFilter>;

// Merges a record into the list: the first entry with the same Url takes the
// record's six texts and keeps its place and Enabled; otherwise the record is appended.
void AddOrReplaceFilter(FilterList& list, TFilter record);

// Every section of a filter file, in file order, that has a non-empty Url. Enabled is
// read only when `readEnabled` (the user's file); a missing or non-numeric value means
// enabled. A missing or unreadable file has no sections.
[[nodiscard]] std::vector<TFilter> ReadFilterFile(const std::filesystem::path& file,
                                                  bool readEnabled);

// The merged list: the user's file first (its order and on/off choices), then the
// maker's file (its texts win; sites new to the user come last, enabled).
[[nodiscard]] FilterList LoadFilterFiles(const std::filesystem::path& userFilters,
                                         const std::filesystem::path& makerFilters);

// Writes the list into the user's file as sections Filter0, Filter1, ... with the keys
// Url, Description, Author, AuthorWeb (always empty), RegExpr, RegExprSecondary,
// Enabled ("1"/"0"). Other sections and other keys stay. Returns an error text, empty
// on success.
[[nodiscard]] std::string SaveFilterList(const FilterList& list,
                                         const std::filesystem::path& userFilters);

}  // namespace zelvaro
