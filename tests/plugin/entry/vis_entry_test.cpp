// The plug-in under a plain host that only calls its entry points: the test loads
// vis_Zelvaro.so with dlopen, has no Qt application of its own, and plays the player
// with a fake player window in its own process (reached through the one shared
// message layer).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shared/vis/vis_api.h"
#include "tests/support/fake_player.h"
#include "tests/support/temp_dir.h"

namespace zelvaro {
namespace {

namespace fs = std::filesystem;

class VisEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ZELVARO_RUNTIME_DIR", (temp_.path() / "rt").c_str(), 1);
        const fs::path player = temp_.path() / "player";
        fs::create_directories(player / "Plugins" / "Zelvaro" / "lyrics");
        std::ofstream(player / "zelvaro") << "";
        const fs::path registry = temp_.path() / "registry.ini";
        std::ofstream(registry)
            << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App "
               "Paths\\Winamp.exe]\n@="
            << (player / "zelvaro").string() << "\n";
        ::setenv("ZELVARO_REGISTRY", registry.c_str(), 1);
        zelvaroDir_ = player / "Plugins" / "Zelvaro";
        std::ofstream(zelvaroDir_ / "Settings.ini") << "[Lyrics]\nSearchInternet=0\n";
        std::ofstream(zelvaroDir_ / "lyrics" / "Band - Song.lrc")
            << "[00:00.00]first line\n[00:05.00]second line\n";

        library_ = ::dlopen(ZELVARO_PLUGIN_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(library_, nullptr) << ::dlerror();
        auto getHeader =
            reinterpret_cast<winampVisGetHeaderType>(::dlsym(library_, ZELVARO_VIS_ENTRY_NAME));
        ASSERT_NE(getHeader, nullptr);
        header_ = getHeader();
    }
    void TearDown() override {
        if (library_) {
            ::dlclose(library_);
        }
    }

    // Renders for a while, as the host's frame timer does.
    int RenderFor(winampVisModule& m, std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        int result = 0;
        while (std::chrono::steady_clock::now() < end && result == 0) {
            result = m.Render(&m);
            std::this_thread::sleep_for(std::chrono::milliseconds(m.delayMs));
        }
        return result;
    }

    static QWidget* DisplayWindow() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("zelvaro::DisplayWindow")) {
                return w;
            }
        }
        return nullptr;
    }

    zelvaro::testing::TempDir temp_;
    fs::path zelvaroDir_;
    void* library_ = nullptr;
    winampVisHeader* header_ = nullptr;
};

TEST_F(VisEntryTest, HeaderAndModuleRecords) {
    ASSERT_NE(header_, nullptr);
    EXPECT_EQ(header_->version, 0x101);
    EXPECT_STREQ(header_->description, "Zelvaro");
    EXPECT_EQ(header_->getModule(1), nullptr);
    EXPECT_EQ(header_->getModule(-1), nullptr);
    winampVisModule* m = header_->getModule(0);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->description, "Zelvaro Display");
    EXPECT_EQ(m->latencyMs, 10);
    EXPECT_EQ(m->delayMs, 10);
    EXPECT_EQ(m->spectrumNch, 1);
    EXPECT_EQ(m->waveformNch, 0);
    EXPECT_EQ(m->userData, nullptr);
    m->Config(m);  // does nothing, and nothing breaks
}

TEST_F(VisEntryTest, RunsUnderAPlainHostAndEndsThroughItsWindow) {
    zelvaro::testing::FakePlayer player;
    player.playlist = {{"/nowhere/Band - Song.mp3", "Band - Song"}};
    player.state = 1;
    player.lengthSec = 60;
    winampVisModule& m = *header_->getModule(0);
    ASSERT_EQ(QCoreApplication::instance(), nullptr);

    ASSERT_EQ(m.Init(&m), 0);
    ASSERT_NE(QCoreApplication::instance(), nullptr);  // made by the plug-in
    EXPECT_EQ(RenderFor(m, std::chrono::milliseconds(400)), 0);
    QWidget* window = DisplayWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Band - Song");  // the player was polled

    // Closing the window saves the settings and asks the host to end the module.
    const fs::path settings = zelvaroDir_ / "Settings.ini";
    window->close();
    EXPECT_EQ(RenderFor(m, std::chrono::milliseconds(200)), 1);
    std::ifstream in(settings);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("FontSize="), std::string::npos);
    m.Quit(&m);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);

    // A new Init makes a fresh window. The song memory lives on with the library, so
    // the same song is no change; the next one is. A Quit without closing the window
    // writes nothing.
    fs::remove(settings);
    ASSERT_EQ(m.Init(&m), 0);
    EXPECT_EQ(RenderFor(m, std::chrono::milliseconds(200)), 0);
    ASSERT_NE(DisplayWindow(), nullptr);
    EXPECT_EQ(DisplayWindow()->windowTitle(), "Zelvaro");
    player.playlist = {{"/nowhere/Band - Next.mp3", "Band - Next"}};
    EXPECT_EQ(RenderFor(m, std::chrono::milliseconds(200)), 0);
    EXPECT_EQ(DisplayWindow()->windowTitle(), "Band - Next");
    m.Quit(&m);
    EXPECT_FALSE(fs::exists(settings));
}

}  // namespace
}  // namespace zelvaro
