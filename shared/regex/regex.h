#pragma once
// Regular expressions with the rules lyric-site filters are written for: Perl syntax,
// case-sensitive, "." matching line breaks, "^" and "$" only at the ends of the whole
// text, greedy unless "?". Nothing here throws; a bad expression or a match that runs
// past the work limits is reported as a result, so a hostile filter on a crafted page
// can never hang the program.
//
// Work is bounded twice: each attempt at one start position by the step and memory
// limits, and a whole call (all its start positions, and for ReplaceAll all its
// matches) by a time limit or a deadline the caller shares between several calls.

#include <chrono>
#include <cstddef>
#include <cstdint>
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
    LimitExceeded,  // the match gave up at a work limit or deadline: treat as no match
    Error,          // the expression is not usable
};

struct MatchResult {
    MatchStatus status = MatchStatus::NoMatch;
    RegexMatch match;

    [[nodiscard]] bool matched() const { return status == MatchStatus::Matched; }
};

class Regex {
public:
    using Clock = std::chrono::steady_clock;
    using Deadline = Clock::time_point;

    // Limits of one match attempt, and the time one call may take in all.
    struct Limits {
        // Backtracking steps of one attempt at one start position.
        std::uint32_t matchLimit = 2'000'000;
        // Nesting of backtracking in the interpreter, which runs where compiled
        // matching is not available or its stack runs out; compiled matching gets a
        // stack large enough for a whole page (kJitStackBytes) instead.
        std::uint32_t depthLimit = 1'000'000;
        // Memory of one attempt in the interpreter.
        std::uint32_t heapLimitKiB = 64 * 1024;
        // One Match or ReplaceAll call, over all its start positions and matches.
        std::chrono::milliseconds timeLimit{250};
    };
    // The stack of compiled matching, one per thread: enough for expressions such as
    // "((.|\s)*?)" across a whole 90,000-byte page.
    static constexpr std::size_t kJitStackBytes = 16 * 1024 * 1024;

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
    // The same, ending as LimitExceeded at `deadline` if that comes before the time
    // limit: for several matches that share one budget, such as those of one page.
    [[nodiscard]] MatchResult Match(std::string_view subject, std::size_t start,
                                    Deadline deadline) const;

    // Every match replaced by `replacement`, taken literally. Empty matches advance by
    // one character. When the expression is unusable or a match hits its limit the
    // subject comes back unchanged and `status` (if given) says why.
    [[nodiscard]] std::string ReplaceAll(std::string_view subject, std::string_view replacement,
                                         MatchStatus* status = nullptr) const;
    [[nodiscard]] std::string ReplaceAll(std::string_view subject, std::string_view replacement,
                                         MatchStatus* status, Deadline deadline) const;

private:
    struct Impl;
    [[nodiscard]] Deadline EffectiveDeadline(Deadline deadline) const;
    [[nodiscard]] MatchResult MatchBefore(std::string_view subject, std::size_t start,
                                          Deadline deadline) const;

    std::unique_ptr<Impl> impl_;
    std::string error_;
    std::chrono::milliseconds timeLimit_{};
};

}  // namespace zelvaro
