#pragma once
// The application for benchmarks that draw: made once, on the first benchmark that finds
// a display, and kept for the whole run (Qt allows one per process).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

namespace zelvaro::bench {

// True with the application running; without a display the benchmark is skipped.
inline bool StartDisplayApp(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under xvfb-run");
        return false;
    }
    static int argc = 1;
    static char name[] = "zelvaro_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);  // lives for the whole run
    (void)app;
    return true;
}

}  // namespace zelvaro::bench
