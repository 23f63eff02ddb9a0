// Settings.ini, UserFilters.ini and Filters.ini as a user (or a broken download) may
// leave them: the settings holder loads them, saves them and loads its own file again.
// Whatever the bytes, loading ends, every value lands in its range, and what the holder
// writes reads back to the same settings and sites.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/support/require.h"
#include "plugin/core/settings/settings.h"

namespace {

using zelvaro::fuzz::Require;

using namespace zelvaro;

struct Display : SettingsDisplay {
    int font = 19;
    float scale = 0.5f;
    float separator = 162;
    TSettings* settings = nullptr;
    int FontSize() const override { return font; }
    void SetFontSize(int p) override { font = p; }
    void ChangeTextSize(bool larger) override {
        font = std::min(30, std::max(14, font + (larger ? 1 : -1)));
        settings->SetTextSizeSlider(font);
    }
    float VisualizationScaleX() const override { return scale; }
    void SetVisualizationScale(float s) override { scale = s; }
    void SetVisualizationVisible(bool) override {}
    void RebuildVisualization(int) override {}
    void SetButtonsVisible(bool) override {}
    float SeparatorDistance() const override { return separator; }
    void SetSeparatorDistance(float px) override { separator = px; }
    void SetSeparatorVisible(bool) override {}
    void NudgeWidth() override {}
    void EnableMouseGestureRecognition() override {}
};

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = "/tmp/zelvaro-settings-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return std::filesystem::path(pattern) / "Plugins/";
    }();
    return folder;
}

void Write(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<long>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input holds the three files, separated by a zero byte.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (auto& part : parts) {
        const auto cut = input.find('\0');
        part = input.substr(0, cut);
        input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    }
    const std::filesystem::path zelvaro = Folder() / "Zelvaro";
    std::filesystem::create_directories(zelvaro);
    Write(zelvaro / "Settings.ini", parts[0]);
    Write(zelvaro / "UserFilters.ini", parts[1]);
    Write(zelvaro / "Filters.ini", parts[2]);

    Display display;
    TSettings settings(display, nullptr);
    display.settings = &settings;
    settings.LoadFromFile(Folder().string());
    Require(display.font >= 14 && display.font <= 30);
    Require(settings.Controls().visScale.position >= 10 &&
            settings.Controls().visScale.position <= 300);
    for (const TFilter& f : settings.SearchSites) {
        Require(!f.Url.empty());
    }
    (void)settings.SaveSettings();

    Display again;
    TSettings reloaded(again, nullptr);
    again.settings = &reloaded;
    reloaded.LoadFromFile(Folder().string());
    Require(again.font == display.font);
    Require(reloaded.LyricsDir == settings.LyricsDir);
    Require(reloaded.ShowButtons == settings.ShowButtons && reloaded.VisStyle == settings.VisStyle);
    // Every site survives the save. (Order and switches may not: sections the user
    // wrote by hand stay in the file and keep their say at the next load.)
    for (const TFilter& site : settings.SearchSites) {
        Require(std::any_of(reloaded.SearchSites.begin(), reloaded.SearchSites.end(),
                            [&](const TFilter& f) { return f.Url == site.Url; }));
    }
    return 0;
}
