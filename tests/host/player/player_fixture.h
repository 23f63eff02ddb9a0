#pragma once
// A player on silent, clock-paced output over small generated files.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/core/player/player.h"
#include "tests/host/support/test_audio.h"

namespace zelvaro::host {

class PlayerFixture : public ::testing::Test {
protected:
    std::unique_ptr<Player> MakePlayer(std::vector<std::string> paths, int volume = 100) {
        PlayerOptions o;
        o.audioSink = "fakesink";
        o.volumePercent = volume;
        o.report = [this](const std::string& line) { reports.push_back(line); };
        return std::make_unique<Player>(std::move(paths), std::move(o));
    }

    // Lets the player handle its bus for `ms` milliseconds.
    static void Run(Player& p, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            p.ProcessEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        p.ProcessEvents();
    }

    template <typename Pred>
    static bool RunUntil(Player& p, Pred pred, int timeoutMs = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            p.ProcessEvents();
            if (pred()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Waits until the player's answers come from the running pipeline (started or
    // seeked and prerolled) and it has played a little.
    static bool RunUntilPlaying(Player& p, int minPositionMs = 100) {
        return RunUntil(p, [&] { return p.PositionMs() >= minPositionMs; });
    }

    std::string Wav(const std::string& name, double seconds,
                    const zelvaro::testing::SampleFunction& f = zelvaro::testing::Sine(440)) {
        const auto path = dir.File(name);
        zelvaro::testing::WriteWav(path, seconds, f);
        return path;
    }

    zelvaro::testing::TempDir dir;
    std::vector<std::string> reports;
};

}  // namespace zelvaro::host
