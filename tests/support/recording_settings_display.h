#pragma once
// The display window as the settings holder sees it: it records the settings' effects,
// starting from the display's designed values.

#include <algorithm>
#include <vector>

#include "plugin/core/settings/settings.h"

namespace zelvaro::testing {

struct RecordingDisplay final : SettingsDisplay {
    int fontSize = 19;
    float scale = 0.5f;
    float separator = 162;
    bool separatorVisible = true;
    bool buttonsVisible = true;
    bool visualizationVisible = true;
    std::vector<int> rebuilds;
    int nudges = 0;
    bool gestures = false;
    // Set by the test once the holder exists: text size steps report back to it.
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
    void NudgeWidth() override { ++nudges; }
    void EnableMouseGestureRecognition() override { gestures = true; }
};

}  // namespace zelvaro::testing
