#pragma once
// One run of the display as the preferences dialog sees it: a display double that
// records the settings' effects, the settings holder and the real dialog, on a plug-in
// folder of the test's own.

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "plugin/core/settings/settings.h"
#include "plugin/preferences/preferences_dialog.h"

namespace zelvaro::testing {

// The display window's side of the settings, with the designed starting values.
struct RecordingDisplay final : SettingsDisplay {
    int fontSize = 19;
    float scale = 0.5f;
    float separator = 162;
    bool separatorVisible = true;
    bool buttonsVisible = true;
    bool visualizationVisible = true;
    std::vector<int> rebuilds;
    TSettings* settings = nullptr;

    int FontSize() const override { return fontSize; }
    void SetFontSize(int points) override { fontSize = points; }
    // As the window does: one point within 14..30, reported back to the slider.
    void ChangeTextSize(bool larger) override {
        fontSize = std::clamp(fontSize + (larger ? 1 : -1), 14, 30);
        settings->SetTextSizeSlider(fontSize);
    }
    float VisualizationScaleX() const override { return scale; }
    void SetVisualizationScale(float s) override { scale = s; }
    void SetVisualizationVisible(bool v) override { visualizationVisible = v; }
    void RebuildVisualization(int radius) override { rebuilds.push_back(radius); }
    void SetButtonsVisible(bool v) override { buttonsVisible = v; }
    float SeparatorDistance() const override { return separator; }
    void SetSeparatorDistance(float px) override { separator = px; }
    void SetSeparatorVisible(bool v) override { separatorVisible = v; }
    void NudgeWidth() override {}
    void EnableMouseGestureRecognition() override {}
};

// The holder and its dialog, created as the display window creates them, then loaded
// from `pluginsDirectory` (ending with "/").
struct PreferencesSession {
    explicit PreferencesSession(const std::string& pluginsDirectory)
        : settings(display,
                   [this](std::string_view where, std::string_view what) {
                       log.push_back(std::string(where) + ": " + std::string(what));
                   }),
          dialog(std::make_unique<PreferencesDialog>(settings, nullptr)) {
        display.settings = &settings;
        settings.LoadFromFile(pluginsDirectory);
    }

    RecordingDisplay display;
    std::vector<std::string> log;
    TSettings settings;
    std::unique_ptr<PreferencesDialog> dialog;
};

}  // namespace zelvaro::testing
