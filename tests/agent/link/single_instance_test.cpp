/*
 * Checks the single-instance guard, which takes a lock file named after the program inside the
 * directory given by ZELVARO_RUNTIME_DIR. The first guard of a name gets First and may Record a
 * line into that file. Later guards of the same name get AlreadyRunning and cannot overwrite it
 * until the first is destroyed. A refused runtime directory leaves the guard Unguarded with an
 * error.
 */
#include "agent/core/instance/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

TEST(SingleInstanceGuard, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    testing::TempDir dir;
    ::setenv("ZELVARO_RUNTIME_DIR", (dir / "rt").c_str(), 1);
    // Held in an optional so that reset can destroy it partway through the test and release the
    // lock.
    std::optional<SingleInstanceGuard> first(std::in_place, "ZelvaroAgent");
    ASSERT_EQ(first->State(), InstanceState::First) << first->Error();
    EXPECT_EQ(first->LockFile(), (dir / "rt" / "ZelvaroAgent.lock").string());
    first->Record("pid 1 window 2");
    EXPECT_EQ(testing::ReadBytes(dir / "rt" / "ZelvaroAgent.lock"), "pid 1 window 2\n");

    SingleInstanceGuard second("ZelvaroAgent");
    EXPECT_EQ(second.State(), InstanceState::AlreadyRunning);
    second.Record("intruder");
    EXPECT_EQ(testing::ReadBytes(dir / "rt" / "ZelvaroAgent.lock"), "pid 1 window 2\n");
    EXPECT_EQ(SingleInstanceGuard("OtherProgram").State(), InstanceState::First);

    first.reset();
    EXPECT_EQ(SingleInstanceGuard("ZelvaroAgent").State(), InstanceState::First);
}

TEST(SingleInstanceGuard, RefusedRuntimeDirectoryLeavesTheProgramUnguarded) {
    testing::TempDir dir;
    // The mode is set by chmod because create_directories applies the umask; a directory that
    // anyone may write to (0777) must be refused.
    std::filesystem::create_directories(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    ::setenv("ZELVARO_RUNTIME_DIR", (dir / "open").c_str(), 1);
    SingleInstanceGuard guard("ZelvaroAgent");
    EXPECT_EQ(guard.State(), InstanceState::Unguarded);
    EXPECT_FALSE(guard.Error().empty());
}

}  // namespace
}  // namespace zelvaro
