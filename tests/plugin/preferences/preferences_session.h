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
#include "tests/support/recording_settings_display.h"

namespace zelvaro::testing {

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
