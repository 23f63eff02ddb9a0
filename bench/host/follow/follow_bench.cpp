// CPU of the player in follow mode while a display polls it for the song's length,
// title and position every 100 ms, following a fake media player on a session bus of
// the bench's own. Goal: under 1 % of one core, spectrum included.
//
//   BM_FollowHostCpu/0   --no-vis: the player window's answers only, to a program
//                        that polls it from outside (over the window's socket)
//   BM_FollowHostCpu/1   as the user runs it: a plug-in rendering every 10 ms (the
//                        test probe) that polls from inside the player's process, as
//                        the display does, and the spectrum captured by the default
//                        source from the monitor of a sound server of the bench's own
//                        while another process plays a tone to it
//
// Counters, over the same 30 s of wall time, in percent of one core (all threads):
//   host_cpu_percent    the player's user + system time
//   floor_cpu_percent   (/1) a program that only runs a widgets event loop with a precise
//                       10 ms timer (host_timer_floor), started beside the player: the
//                       part of the player's figure that the wake-ups for its 10 ms
//                       frames cost on this machine before any work is done (in virtual
//                       machines it is most of it, and it moves with the host's load)
//   above_floor_percent (/1) host_cpu_percent - floor_cpu_percent
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shared/msg/message_layer.h"
#include "shared/player/player_access.h"
#include "tests/host/support/host_process.h"
#include "tests/host/support/private_bus.h"
#include "tests/host/support/private_sound_server.h"
#include "tests/host/support/test_audio.h"

namespace zelvaro::host {
namespace {

using Clock = std::chrono::steady_clock;

// The fields of /proc/PID/stat from the third (the state) on: they follow the command
// name, which is in parentheses and may hold blanks. Empty when the process is gone.
std::string StatAfterName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() ? stat.substr(paren + 2) : "";
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::istringstream rest(StatAfterName(pid));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) {
            utime = std::stoull(field);
        } else if (i == 15) {
            stime = std::stoull(field);
        }
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// False once the process has ended (a zombie until it is waited for): a figure read
// from it would count a process that did nothing.
bool StillRuns(pid_t pid) {
    const std::string rest = StatAfterName(pid);
    return !rest.empty() && rest[0] != 'Z' && rest[0] != 'X';
}

// Polls the player window from this process every 100 ms, or only waits when the
// plug-in inside the player polls.
void PollFor(std::chrono::milliseconds span, bool poll) {
    const auto end = Clock::now() + span;
    while (Clock::now() < end) {
        if (poll) {
            const WindowHandle w = FindPlayerWindow();
            benchmark::DoNotOptimize(PlayerLengthSec(w));
            benchmark::DoNotOptimize(PlayerEntryTitle(w));
            benchmark::DoNotOptimize(PlayerPositionMs(w));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void BM_FollowHostCpu(benchmark::State& state) {
    const bool withPlugin = state.range(0) != 0;
    zelvaro::testing::TempDir dir;
    zelvaro::testing::PrivateBus bus;
    std::unique_ptr<zelvaro::testing::PrivateSoundServer> sound;
    std::unique_ptr<zelvaro::testing::HostProcess> tone;
    if (withPlugin) {
        sound = std::make_unique<zelvaro::testing::PrivateSoundServer>(dir.Path());
        if (!sound->Problem().empty()) {
            state.SkipWithError(sound->Problem().c_str());
            return;
        }
        tone = sound->PlaySine(1000);
    }
    std::filesystem::create_directories(dir.Path() / "runtime");
    std::filesystem::permissions(dir.Path() / "runtime", std::filesystem::perms::owner_all);
    setenv("ZELVARO_RUNTIME_DIR", dir.File("runtime").c_str(), 1);
    setenv("ZELVARO_REGISTRY", dir.File("registry.ini").c_str(), 1);
    std::vector<std::string> env{bus.Env(), "ZELVARO_RUNTIME_DIR=" + dir.File("runtime"),
                                 "ZELVARO_REGISTRY=" + dir.File("registry.ini"),
                                 "ZELVARO_TEST_PLUGIN_MODE=run", "QT_QPA_PLATFORM=offscreen"};
    if (withPlugin) {
        env.insert(env.end(), {sound->Env(), "ZELVARO_TEST_PLUGIN_POLL=1"});
    }
    zelvaro::testing::HostProcess fake(
        ZELVARO_FAKE_MPRIS,
        {"--name", "bench", "--artist", "Band", "--title", "Song", "--url",
         "file:///music/song.mp3", "--length-us", "240000000", "--trackid", "/track/1"},
        env, dir.File("fake.txt"));
    std::vector<std::string> args{"--follow", "bench"};
    if (withPlugin) {
        args.insert(args.end(), {"--plugin", ZELVARO_PROBE_PLUGIN});
    } else {
        args.push_back("--no-vis");
    }
    zelvaro::testing::HostProcess host(ZELVARO_HOST_EXE, args, env, dir.File("host.txt"));
    // Only the plug-in's 10 ms frames have a floor to compare with.
    std::unique_ptr<zelvaro::testing::HostProcess> timerFloor;
    if (withPlugin) {
        timerFloor = std::make_unique<zelvaro::testing::HostProcess>(
            ZELVARO_TIMER_FLOOR, std::vector<std::string>{},
            std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, dir.File("floor.txt"));
    }
    for (auto _ : state) {
        PollFor(std::chrono::seconds(2), true);  // start-up and the first reads
        if (PlayerEntryTitle(FindPlayerWindow()) != "Band - Song") {
            state.SkipWithError("the player does not follow the fake");
            break;
        }
        const double cpu0 = CpuSeconds(host.Pid());
        const double floor0 = timerFloor ? CpuSeconds(timerFloor->Pid()) : 0.0;
        const auto t0 = Clock::now();
        PollFor(std::chrono::seconds(30), !withPlugin);
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!StillRuns(host.Pid()) || (timerFloor && !StillRuns(timerFloor->Pid()))) {
            state.SkipWithError("the player or the floor program ended during the run");
            break;
        }
        const double hostPercent = 100.0 * (CpuSeconds(host.Pid()) - cpu0) / wall;
        state.counters["host_cpu_percent"] = hostPercent;
        if (timerFloor) {
            const double floorPercent = 100.0 * (CpuSeconds(timerFloor->Pid()) - floor0) / wall;
            state.counters["floor_cpu_percent"] = floorPercent;
            state.counters["above_floor_percent"] = hostPercent - floorPercent;
        }
    }
    if (timerFloor) {
        timerFloor->Stop();
        timerFloor->Wait();
    }
    host.Stop();
    host.Wait();
    fake.Stop();
    fake.Wait();
}
BENCHMARK(BM_FollowHostCpu)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zelvaro::host
