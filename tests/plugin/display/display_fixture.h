#pragma once
// What the display window's tests share: a scratch player folder, the fake player in
// the test process, the hand-driven tick counter, and the window created as Init creates
// it. Tests run under Xvfb.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "plugin/display/display_window.h"
#include "shared/platform/tick_counter.h"
#include "tests/support/fake_player.h"
#include "tests/support/temp_dir.h"

namespace zelvaro::testing {

// `count` lines "line i" stamped every ten seconds from 0:00.
inline std::string EvenLyrics(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const int s = i * 10;
        text += "[" + std::string(s / 60 < 10 ? "0" : "") + std::to_string(s / 60) + ":" +
                (s % 60 < 10 ? "0" : "") + std::to_string(s % 60) + ".00]line " +
                std::to_string(i) + "\r\n";
    }
    return text;
}

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ZELVARO_RUNTIME_DIR", (temp_.path() / "rt").c_str(), 1);
        plugins_ = temp_.path() / "Plugins";
        std::filesystem::create_directories(LyricsDir());
        player_ = std::make_unique<FakePlayer>();
    }
    void TearDown() override {
        form_.reset();
        player_.reset();
    }

    [[nodiscard]] std::filesystem::path LyricsDir() const {
        return plugins_ / "Zelvaro" / "lyrics";
    }
    [[nodiscard]] std::filesystem::path SettingsFile() const {
        return plugins_ / "Zelvaro" / "Settings.ini";
    }
    void WriteLyricFile(const std::string& fileName, const std::string& text) {
        std::ofstream(LyricsDir() / fileName, std::ios::binary) << text;
    }
    // Plays a song with that title (no file on disk: the title names it).
    void PlaySong(const std::string& title, std::int32_t positionMs = 0,
                  std::int32_t lengthSec = 300) {
        player_->playlist = {{"/nowhere/" + title + ".mp3", title}};
        player_->state = 1;
        player_->positionMs = positionMs;
        player_->lengthSec = lengthSec;
    }

    // Creates and shows the window as Init does, then lays it out at the given size.
    void OpenWindow(int width = 745, int height = 326) {
        DisplayEnvironment env;
        env.song = &song_;
        env.pluginsDirectory = plugins_.string() + "/";
        env.postQuit = [this] { ++quits_; };
        form_ = std::make_unique<DisplayWindow>(std::move(env));
        form_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        form_->resize(width, height);
        form_->Relayout();
    }

    // A turn of the mouse wheel over the window (120 = one notch up).
    void Wheel(int delta, Qt::MouseButtons buttons = {}, Qt::KeyboardModifiers mods = {}) {
        const QPointF at(300, 100);
        QWheelEvent event(at, form_->mapToGlobal(at), {}, {0, delta}, buttons, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(form_.get(), &event);
    }

    // One frame after the clock (and the playing song with it) moved on by `ms`.
    void Frame(std::uint32_t ms = 0) {
        ticks_.Advance(ms);
        if (player_->state == 1) {
            player_->positionMs += static_cast<std::int32_t>(ms);
        }
        form_->FrameTick();
    }

    TempDir temp_;
    std::filesystem::path plugins_;
    ManualTickSource ticks_{100000};
    ScopedTickSource tickScope_{ticks_};
    SongMemory song_;
    std::unique_ptr<FakePlayer> player_;
    std::unique_ptr<DisplayWindow> form_;
    int quits_ = 0;
};

}  // namespace zelvaro::testing
