// Filter expressions on a page of the size limit (90,000 bytes): a lyric-site expression
// with a repeated alternation over the whole page (the compiled matcher's stack at
// work), and a crafted page whose every start position costs nearly the step limit,
// which the time budget of a call ends. The second figure is how long such a page can
// hold the agent's window: about the default budget (250 ms), never the minutes the
// work itself would take.

#include <benchmark/benchmark.h>

#include <string>

#include "shared/regex/regex.h"

namespace zelvaro {
namespace {

std::string LyricPage() {
    std::string page = "<html><body><div class=\"lyrics\">";
    while (page.size() < 89'000) {
        page += "Walking down the empty road, the night is cold<br>\r\n";
    }
    return page + "</div></body></html>";
}

void BM_AlternationOverAWholePage(benchmark::State& state) {
    const std::string page = LyricPage();
    const Regex re("<div class=\"lyrics\">((.|\\s)*?)</div>");
    for (auto _ : state) {
        const MatchResult r = re.Match(page);
        if (!r.matched()) {
            state.SkipWithError("no match");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AlternationOverAWholePage)->Unit(benchmark::kMillisecond);

void BM_CraftedPageEndsAtTheBudget(benchmark::State& state) {
    const std::string page = std::string(89'990, 'a') + "!y x";
    const Regex re("a{0,1500}a{0,1500}!x");
    for (auto _ : state) {
        const MatchResult r = re.Match(page);
        if (r.status != MatchStatus::LimitExceeded) {
            state.SkipWithError("the budget did not end the match");
            break;
        }
    }
}
BENCHMARK(BM_CraftedPageEndsAtTheBudget)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zelvaro
