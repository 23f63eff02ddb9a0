// Filter expressions come from files and pages come from the web: any expression on any
// subject must end (within the work limits and the time budget) with groups that lie
// inside the subject, and a replacement must never invent text.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/require.h"
#include "shared/regex/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvaro;
    using fuzz::Require;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    // The first line is the expression, the rest the subject.
    const std::size_t eol = in.find('\n');
    const std::string_view pattern = in.substr(0, eol);
    const std::string_view subject =
        eol == std::string_view::npos ? std::string_view() : in.substr(eol + 1);

    // Small limits keep each run short; the budget is what is fuzzed, not its size.
    const Regex re(
        pattern, Regex::Limits{.matchLimit = 100'000, .timeLimit = std::chrono::milliseconds(20)});
    if (!re.ok()) {
        Require(!re.error().empty(), "a failed expression without a reason");
        Require(re.Match(subject).status == MatchStatus::Error, "a failed expression matched");
        return 0;
    }
    const MatchResult r = re.Match(subject);
    if (r.matched()) {
        Require(r.match.groups.size() == re.groupCount() + 1, "wrong number of groups");
        for (const RegexGroup& g : r.match.groups) {
            Require(!g.matched || (g.start <= g.end && g.end <= subject.size()),
                    "a group outside the subject");
        }
    }
    MatchStatus status{};
    const std::string removed = re.ReplaceAll(subject, "", &status);
    Require(removed.size() <= subject.size(), "removing matches made the text longer");
    if (status != MatchStatus::Matched) {
        Require(removed == subject, "a failed replacement changed the text");
    }
    return 0;
}
