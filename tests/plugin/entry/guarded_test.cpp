// The entry points' guard: nothing thrown inside, not even by the logger, reaches the
// host, and a failure that repeats every frame is logged once.
#include "plugin/entry/guarded.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelvaro {
namespace {

TEST(Guarded, NothingThrownInsideGetsOut) {
    std::vector<std::string> logged;
    const auto log = [&](const char* where, const char* what) {
        logged.push_back(std::string(where) + ": " + what);
    };
    EXPECT_EQ(Guarded(
                  "Render", 7, [] { return 0; }, log),
              0);
    EXPECT_EQ(Guarded(
                  "Render", 7, []() -> int { throw std::runtime_error("frame"); }, log),
              7);
    EXPECT_EQ(Guarded(
                  "Quit", 5, []() -> int { throw 42; }, log),
              5);
    EXPECT_EQ(logged, (std::vector<std::string>{"Render: frame", "Quit: unknown error"}));

    // The logger itself fails, as it may when memory ran out.
    const auto failingLog = [](const char*, const char*) { throw std::bad_alloc(); };
    int result = -1;
    EXPECT_NO_THROW(result = Guarded(
                        "Render", 1, []() -> int { throw std::bad_alloc(); }, failingLog));
    EXPECT_EQ(result, 1);
}

TEST(RepeatedFailureFilter, LogsAFailureAgainOnlyWhenItChangedOrASuccessCameBetween) {
    RepeatedFailureFilter filter;
    EXPECT_TRUE(filter.ShouldLog("no memory"));
    EXPECT_FALSE(filter.ShouldLog("no memory"));
    EXPECT_TRUE(filter.ShouldLog("bad frame"));
    filter.Succeeded();
    EXPECT_TRUE(filter.ShouldLog("bad frame"));
}

}  // namespace
}  // namespace zelvaro
