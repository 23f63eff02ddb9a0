#pragma once
// The fuzz targets' assertion: a broken invariant is a finding, so it stops the run
// with the reason on standard error and leaves the input to libFuzzer.

#include <cstdio>
#include <cstdlib>

namespace zelvaro::fuzz {

inline void Require(bool ok, const char* what = "invariant broken") {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

}  // namespace zelvaro::fuzz
