// The lyric model on a 20,000-line lyric file: loading it, and finding the current
// line by binary search against the plain walk over the lines.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "plugin/core/lyrics/linear_line_search.h"
#include "plugin/core/lyrics/text_lyrics.h"

namespace zelvaro {
namespace {

// Number of stamped lines written; with kStepMs the last stamp falls at 19,999 × 250 = 4,999,750
// ms, which prints as "[83:19.75]".
constexpr int kLineCount = 20'000;
constexpr int kStepMs = 250;  // 20,000 lines span 83 minutes

// A canonical timed lyric file: one stamped line per line, CR LF breaks.
std::string LyricText(bool reversed) {
    std::string text;
    for (int n = 0; n < kLineCount; ++n) {
        // With `reversed` the lines are written from the last stamp down to the first, so the
        // loader receives them in descending time order.
        const int i = reversed ? kLineCount - 1 - n : n;
        const int ms = i * kStepMs;
        char stamp[32];
        // Minutes carry no modulo, then seconds within the minute, then hundredths. For example, i
        // = 241 gives 60,250 ms, which prints as "[01:00.25]".
        std::snprintf(stamp, sizeof stamp, "[%02d:%02d.%02d]", ms / 60'000, ms / 1'000 % 60,
                      ms / 10 % 100);
        text += stamp;
        // Each line ends in CR LF, so the loader's line splitting has to handle both characters.
        text += "Line number " + std::to_string(i) + " of a very long song\r\n";
    }
    return text;
}

// The file is written once per run and removed at exit.
class BenchLyricFile {
public:
    // The process id in the name keeps concurrent runs from writing to the same file.
    BenchLyricFile()
        : path_(std::filesystem::temp_directory_path() /
                ("zelvaro_lyrics_bench_" + std::to_string(::getpid()) + ".lrc")) {
        // Binary mode writes the "\r\n" breaks to disk unchanged.
        std::ofstream(path_, std::ios::binary) << LyricText(false);
    }
    ~BenchLyricFile() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if the file is already gone.
        std::filesystem::remove(path_, ignored);
    }
    BenchLyricFile(const BenchLyricFile&) = delete;
    BenchLyricFile& operator=(const BenchLyricFile&) = delete;

    [[nodiscard]] std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// The file is written on the first call and removed at static destruction. The path string is
// built once and shared by every later call.
const std::string& LyricFilePath() {
    static const BenchLyricFile file;
    static const std::string path = file.Path();
    return path;
}

// Positions spread over the whole song, in an order the branch predictor cannot learn.
const std::vector<std::int32_t>& Positions() {
    static const std::vector<std::int32_t> positions = [] {
        // A fixed seed gives every run the same sequence of positions, so results stay comparable.
        std::mt19937 rng(42);
        // The range runs to 1,000 ms past kLineCount × kStepMs (5,000,000 ms), so some positions
        // fall after the last stamped line.
        std::uniform_int_distribution<std::int32_t> d(0, kLineCount * kStepMs + 1'000);
        std::vector<std::int32_t> p(4096);
        for (auto& x : p) {
            x = d(rng);
        }
        return p;
    }();
    return positions;
}

const TTextLyrics& LoadedLyrics() {
    static const TTextLyrics lyrics = [] {
        TTextLyrics l;
        // Aborting here keeps the search benchmarks from ever timing an empty model.
        if (!l.LoadLyricFile(LyricFilePath()).loaded()) {
            std::abort();
        }
        return l;
    }();
    return lyrics;
}

void BM_LoadLyricFile(benchmark::State& state) {
    TTextLyrics lyrics;
    for (auto _ : state) {
        // Keeping the status and the lines' data alive stops the compiler from discarding the
        // load.
        benchmark::DoNotOptimize(lyrics.LoadLyricFile(LyricFilePath()).status);
        benchmark::DoNotOptimize(lyrics.Lines().data());
    }
    // Reports how many lines the last load produced, which should be 20,000 if parsing worked.
    state.counters["lines"] = static_cast<double>(lyrics.Lines().size());
}
BENCHMARK(BM_LoadLyricFile)->Unit(benchmark::kMillisecond);

void BM_LoadFromTextReversed(benchmark::State& state) {
    const std::string text = LyricText(true);
    TTextLyrics lyrics;
    for (auto _ : state) {
        // Times loading when every stamp arrives out of order, unlike the file load.
        lyrics.LoadFromText(text);
        benchmark::DoNotOptimize(lyrics.Lines().data());
    }
}
BENCHMARK(BM_LoadFromTextReversed)->Unit(benchmark::kMillisecond);

void BM_CurrentLineIndexBinarySearch(benchmark::State& state) {
    const TTextLyrics& lyrics = LoadedLyrics();
    const auto& positions = Positions();
    std::size_t i = 0;
    for (auto _ : state) {
        // `i++ % size` cycles through the 4,096 positions, so the index never leaves the vector.
        benchmark::DoNotOptimize(lyrics.CurrentLineIndex(positions[i++ % positions.size()]));
    }
}
BENCHMARK(BM_CurrentLineIndexBinarySearch);

void BM_CurrentLineIndexLinearWalk(benchmark::State& state) {
    const TTextLyrics& lyrics = LoadedLyrics();
    const auto& positions = Positions();
    std::size_t i = 0;
    for (auto _ : state) {
        // Same lines and same positions as the binary search, so the two figures differ only in
        // the search method.
        benchmark::DoNotOptimize(
            LinearCurrentLineIndex(lyrics.Lines(), positions[i++ % positions.size()]));
    }
}
BENCHMARK(BM_CurrentLineIndexLinearWalk);

}  // namespace
}  // namespace zelvaro
