#include "shared/regex/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>

namespace zelvaro {

struct Regex::Impl {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;

    ~Impl() {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

namespace {

// Put at the start of every pattern, so it runs once at each start position a match
// tries: there the time budget of the call is looked at. (PCRE2's own limits count
// anew at each start position, so alone they let a crafted page cost seconds.)
constexpr std::string_view kAttemptCallout = "(?C255)";

// The deadline of the match running on this thread, for the callout.
thread_local Regex::Deadline tDeadline;

int CheckDeadline(pcre2_callout_block* /*block*/, void* /*data*/) {
    return Regex::Clock::now() > tDeadline ? PCRE2_ERROR_CALLOUT : 0;
}

struct JitStackFree {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

// The compiled matcher's stack for this thread. Its memory is only reserved up front
// and is taken as deep matches need it. Null (out of memory) leaves PCRE2's small
// default stack, and a match that outgrows it runs again in the interpreter.
pcre2_jit_stack* ThreadJitStack(void* /*data*/) {
    thread_local const std::unique_ptr<pcre2_jit_stack, JitStackFree> stack(
        pcre2_jit_stack_create(32 * 1024, Regex::kJitStackBytes, nullptr));
    return stack.get();
}

bool IsVerbNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '=';
}

// Where the callout goes: after the settings a pattern may name only at its very start,
// such as "(*UTF)" or "(*LIMIT_MATCH=9)".
std::size_t AfterStartSettings(std::string_view pattern) {
    std::size_t pos = 0;
    while (pattern.substr(pos, 2) == "(*") {
        std::size_t end = pos + 2;
        while (end < pattern.size() && IsVerbNameCharacter(pattern[end])) {
            ++end;
        }
        if (end == pos + 2 || end >= pattern.size() || pattern[end] != ')') {
            break;
        }
        pos = end + 1;
    }
    return pos;
}

struct MatchData {
    explicit MatchData(const pcre2_code* code)
        : data(pcre2_match_data_create_from_pattern(code, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;
    pcre2_match_data* data;
};

}  // namespace

std::string_view RegexMatch::Text(std::string_view subject, std::size_t i) const {
    if (!GroupMatched(i)) {
        return {};
    }
    return subject.substr(groups[i].start, groups[i].length());
}

Regex::Regex(std::string_view pattern, Limits limits) : timeLimit_(limits.timeLimit) {
    const std::size_t at = AfterStartSettings(pattern);
    std::string withCallout(pattern.substr(0, at));
    withCallout += kAttemptCallout;
    withCallout += pattern.substr(at);

    int code = 0;
    PCRE2_SIZE offset = 0;
    constexpr std::uint32_t kOptions =
        PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY;
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(withCallout.data()),
                                         withCallout.size(), kOptions, &code, &offset, nullptr);
    if (compiled == nullptr) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(code, buffer, sizeof buffer);
        // The offset in the pattern as the caller wrote it.
        if (offset >= at + kAttemptCallout.size()) {
            offset -= kAttemptCallout.size();
        }
        error_ = std::string(reinterpret_cast<const char*>(buffer)) + " at offset " +
                 std::to_string(offset);
        return;
    }
    impl_ = std::make_unique<Impl>();
    impl_->code = compiled;
    // JIT is only a speed-up: without it the interpreter gives the same answers.
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    impl_->context = pcre2_match_context_create(nullptr);
    if (impl_->context == nullptr) {
        impl_.reset();
        error_ = "out of memory";
        return;
    }
    pcre2_set_match_limit(impl_->context, limits.matchLimit);
    pcre2_set_depth_limit(impl_->context, limits.depthLimit);
    pcre2_set_heap_limit(impl_->context, limits.heapLimitKiB);
    pcre2_set_callout(impl_->context, CheckDeadline, nullptr);
    pcre2_jit_stack_assign(impl_->context, ThreadJitStack, nullptr);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::size_t Regex::groupCount() const {
    if (!ok()) {
        return 0;
    }
    std::uint32_t count = 0;
    pcre2_pattern_info(impl_->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

Regex::Deadline Regex::EffectiveDeadline(Deadline deadline) const {
    return std::min(deadline, Clock::now() + timeLimit_);
}

MatchResult Regex::Match(std::string_view subject, std::size_t start) const {
    return MatchBefore(subject, start, Clock::now() + timeLimit_);
}

MatchResult Regex::Match(std::string_view subject, std::size_t start, Deadline deadline) const {
    return MatchBefore(subject, start, EffectiveDeadline(deadline));
}

MatchResult Regex::MatchBefore(std::string_view subject, std::size_t start,
                               Deadline deadline) const {
    MatchResult result;
    if (!ok()) {
        result.status = MatchStatus::Error;
        return result;
    }
    if (start > subject.size()) {
        return result;
    }
    MatchData md(impl_->code);
    if (md.data == nullptr) {
        result.status = MatchStatus::Error;
        return result;
    }
    tDeadline = deadline;
    const auto run = [&](std::uint32_t options) {
        return pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                           subject.size(), start, options, md.data, impl_->context);
    };
    int rc = run(0);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
        // The interpreter keeps its backtracking on the heap, within the heap limit.
        rc = run(PCRE2_NO_JIT);
    }
    if (rc == PCRE2_ERROR_NOMATCH) {
        return result;
    }
    if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT ||
        rc == PCRE2_ERROR_HEAPLIMIT || rc == PCRE2_ERROR_JIT_STACKLIMIT ||
        rc == PCRE2_ERROR_CALLOUT) {
        result.status = MatchStatus::LimitExceeded;
        return result;
    }
    if (rc < 0) {
        result.status = MatchStatus::Error;
        return result;
    }
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md.data);
    const std::size_t pairs = groupCount() + 1;
    const std::size_t available = pcre2_get_ovector_count(md.data);
    result.match.groups.resize(pairs);
    for (std::size_t i = 0; i < pairs && i < available; ++i) {
        if (ov[2 * i] != PCRE2_UNSET && ov[2 * i] <= ov[2 * i + 1]) {
            result.match.groups[i] = {true, ov[2 * i], ov[2 * i + 1]};
        }
    }
    result.status = MatchStatus::Matched;
    return result;
}

std::string Regex::ReplaceAll(std::string_view subject, std::string_view replacement,
                              MatchStatus* status) const {
    return ReplaceAll(subject, replacement, status, Deadline::max());
}

std::string Regex::ReplaceAll(std::string_view subject, std::string_view replacement,
                              MatchStatus* status, Deadline deadline) const {
    const Deadline until = EffectiveDeadline(deadline);
    auto report = [&](MatchStatus s) {
        if (status != nullptr) {
            *status = s;
        }
    };
    if (!ok()) {
        report(MatchStatus::Error);
        return std::string(subject);
    }
    std::string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    bool any = false;
    while (pos <= subject.size()) {
        MatchResult r = MatchBefore(subject, pos, until);
        if (r.status == MatchStatus::NoMatch) {
            break;
        }
        if (r.status != MatchStatus::Matched) {
            report(r.status);
            return std::string(subject);
        }
        any = true;
        const RegexGroup& whole = r.match.groups[0];
        out.append(subject, copied, whole.start - copied);
        out.append(replacement);
        copied = whole.end;
        if (whole.end > whole.start) {
            pos = whole.end;
        } else {
            // An empty match: step over one whole UTF-8 character.
            if (whole.end >= subject.size()) {
                break;
            }
            pos = whole.end + 1;
            while (pos < subject.size() &&
                   (static_cast<unsigned char>(subject[pos]) & 0xC0) == 0x80) {
                ++pos;
            }
        }
    }
    out.append(subject, copied, std::string_view::npos);
    report(any ? MatchStatus::Matched : MatchStatus::NoMatch);
    return out;
}

}  // namespace zelvaro
