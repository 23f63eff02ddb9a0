#pragma once
// Regular expressions with the rules lyric-site filters are written for: Perl syntax,
// case-sensitive, "." matching line breaks, "^" and "$" only at the ends of the whole
// text, greedy unless "?". Nothing here throws; a bad expression or a match that runs
// past the work limits is reported as a result, so a hostile filter can never hang the
// program.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvaro {

struct RegexGroup {
    bool matched = false;
    std::size_t start = 0;  // byte offsets into the subject
    std::size_t end = 0;

    [[nodiscard]] std::size_t length() const { return end - start; }
};

struct RegexMatch {
    std::vector<RegexGroup> groups;  // groups[0] is the whole match

    [[nodiscard]] bool GroupMatched(std::size_t i) const {
        return i < groups.size() && groups[i].matched;
    }
    // The text of group i ("" when it did not take part in the match).
    [[nodiscard]] std::string_view Text(std::string_view subject, std::size_t i) const;
};

enum class MatchStatus {
    Matched,
    NoMatch,
    LimitExceeded,  // the match gave up after its work limit: treat as no match
    Error,          // the expression is not usable
};

struct MatchResult {
    MatchStatus status = MatchStatus::NoMatch;
    RegexMatch match;

    [[nodiscard]] bool matched() const { return status == MatchStatus::Matched; }
};

class Regex {
public:
    // Limits that bound one match attempt; the defaults end any catastrophic
    // backtracking in well under a second.
    struct Limits {
        std::uint32_t matchLimit = 2'000'000;
        std::uint32_t depthLimit = 10'000;
    };

    explicit Regex(std::string_view pattern) : Regex(pattern, Limits{}) {}
    Regex(std::string_view pattern, Limits limits);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    [[nodiscard]] bool ok() const { return impl_ != nullptr && error_.empty(); }
    // Why the pattern did not compile, with the offset of the fault.
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::size_t groupCount() const;

    // First match at or after byte `start`.
    [[nodiscard]] MatchResult Match(std::string_view subject, std::size_t start = 0) const;

    // Every match replaced by `replacement`, taken literally. Empty matches advance by
    // one character. When the expression is unusable or a match hits its limit the
    // subject comes back unchanged and `status` (if given) says why.
    [[nodiscard]] std::string ReplaceAll(std::string_view subject, std::string_view replacement,
                                         MatchStatus* status = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

}  // namespace zelvaro
