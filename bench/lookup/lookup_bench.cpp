// The lyric file lookup on a large lyrics folder: 100,000 files in 1,000 subfolders.
// Goals: the first lookup (reading the whole tree into the index) no slower than
// `find DIR -iname NAME.lrc` on the same tree, and every later lookup under 1 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "plugin/core/lookup/lyric_file_index.h"
#include "plugin/core/lookup/lyric_file_search.h"

extern char** environ;

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;
// The song sought lies in the middle of the tree, written in other letter case.
const std::string kSongName = "artist 500 - song 50";

std::string FolderName(int i) {
    return "Artist " + std::to_string(i);
}
std::string SongName(int folder, int song) {
    return FolderName(folder) + " - Song " + std::to_string(song);
}

// The lyrics folder, built once in a temporary folder and removed at exit.
class LyricsTree {
public:
    LyricsTree() {
        std::string pattern = (fs::temp_directory_path() / "zelvaro-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        top_ = pattern;
        for (int f = 0; f < kFolders; ++f) {
            const fs::path folder = top_ / FolderName(f);
            fs::create_directory(folder);
            for (int s = 0; s < kFilesPerFolder; ++s) {
                // Most lyrics are ".lrc"; every fifth song only has a ".txt".
                const char* ext = s % 5 == 4 ? ".txt" : ".lrc";
                std::ofstream(folder / (SongName(f, s) + ext)) << "[00:01.00]la\n";
            }
        }
    }
    ~LyricsTree() {
        std::error_code ec;
        fs::remove_all(top_, ec);
    }
    LyricsTree(const LyricsTree&) = delete;
    LyricsTree& operator=(const LyricsTree&) = delete;

    [[nodiscard]] const fs::path& Top() const { return top_; }

private:
    fs::path top_;
};

const LyricsTree& Tree() {
    static const LyricsTree tree;
    return tree;
}

void CheckFound(benchmark::State& state, std::size_t found) {
    if (found != 1) {
        state.SkipWithError("the song's lyric file was not found exactly once");
    }
}

// The baseline: the find program, started and waited for like any search tool.
void BM_FindCommand(benchmark::State& state) {
    const std::string top = Tree().Top().string();
    const std::string pattern = kSongName + ".lrc";
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"find", top.c_str(), "-iname", pattern.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start find");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
    }
}
BENCHMARK(BM_FindCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// A lookup without an index: the whole tree read for every song.
void BM_FreshScan(benchmark::State& state) {
    for (auto _ : state) {
        const auto found = ScanForFiles(Tree().Top(), kSongName + ".lrc", true);
        CheckFound(state, found.size());
    }
}
BENCHMARK(BM_FreshScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first lookup: the index reads and watches the whole tree.
void BM_FirstLookup(benchmark::State& state) {
    for (auto _ : state) {
        auto index = std::make_unique<LyricFileIndex>();
        const auto found = FindLyricFiles(*index, Tree().Top(), kSongName, true);
        CheckFound(state, found.size());
        state.PauseTiming();
        index.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstLookup)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every later lookup, as at each song change.
void BM_RepeatedLookup(benchmark::State& state) {
    LyricFileIndex index;
    std::ignore = FindLyricFiles(index, Tree().Top(), kSongName, true);
    int song = 0;
    for (auto _ : state) {
        const int folder = song % kFolders;
        const auto found = FindLyricFiles(index, Tree().Top(), SongName(folder, song % 4), true);
        CheckFound(state, found.size());
        ++song;
    }
}
BENCHMARK(BM_RepeatedLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A song whose lyrics are a ".txt" file: two probes of the tree.
void BM_RepeatedLookupTxt(benchmark::State& state) {
    LyricFileIndex index;
    std::ignore = FindLyricFiles(index, Tree().Top(), kSongName, true);
    for (auto _ : state) {
        const auto found = FindLyricFiles(index, Tree().Top(), SongName(700, 4), true);
        CheckFound(state, found.size());
    }
}
BENCHMARK(BM_RepeatedLookupTxt)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A lookup right after a lyric file was saved (by the agent, say): the index takes in
// the change first.
void BM_LookupAfterAChange(benchmark::State& state) {
    LyricFileIndex index;
    const fs::path folder = Tree().Top() / FolderName(123);
    std::ignore = FindLyricFiles(index, Tree().Top(), kSongName, true);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = "New Song " + std::to_string(n++);
        std::ofstream(folder / (name + ".lrc")) << "la\n";
        state.ResumeTiming();
        const auto found = FindLyricFiles(index, Tree().Top(), name, true);
        CheckFound(state, found.size());
        state.PauseTiming();
        fs::remove(folder / (name + ".lrc"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LookupAfterAChange)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace zelvaro
