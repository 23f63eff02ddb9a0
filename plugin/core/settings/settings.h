#pragma once
// The settings holder: every preference of the display, loaded from and saved to
// Settings.ini, and changed only through its setters, which keep the preferences
// dialog's controls in step and apply the change to the display at once.
//
// The holder itself has no widgets. The dialog's controls are modelled by
// `SettingsControls` (the state the dialog shows; the Qt dialog mirrors it and calls
// the handlers below), and the display window receives the effects through
// `SettingsDisplay`. Both run on the display's thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/filters/filter.h"

namespace zelvaro {

// What the holder changes on the display window.
class SettingsDisplay {
public:
    virtual ~SettingsDisplay() = default;
    // The lyric font's size in points (the font holds the FontSize setting).
    [[nodiscard]] virtual int FontSize() const = 0;
    virtual void SetFontSize(int points) = 0;
    // Adds (or removes) one point within the display's limits, lays the lyrics out
    // again and reports the new size back through TSettings::SetTextSizeSlider.
    virtual void ChangeTextSize(bool larger) = 0;
    [[nodiscard]] virtual float VisualizationScaleX() const = 0;
    virtual void SetVisualizationScale(float scale) = 0;
    virtual void SetVisualizationVisible(bool visible) = 0;
    virtual void RebuildVisualization(int radius) = 0;
    virtual void SetButtonsVisible(bool visible) = 0;
    // The separator's distance in pixels from the window's bottom edge.
    [[nodiscard]] virtual float SeparatorDistance() const = 0;
    virtual void SetSeparatorDistance(float pixels) = 0;
    virtual void SetSeparatorVisible(bool visible) = 0;
    // One pixel wider, then one narrower: runs the resize layout.
    virtual void NudgeWidth() = 0;
    virtual void EnableMouseGestureRecognition() = 0;
};

// A slider as the dialog has it: a position held within a range; moving it to a new
// position runs its change handler, setting the same position runs nothing.
struct TrackBarState {
    int min = 0;
    int max = 0;
    int position = 0;
};

// The state of the preferences dialog's controls.
struct SettingsControls {
    std::string versionLabel = "Version " ZELVARO_VERSION;
    std::string lyricsDirCaption = "Lyrics Directory";
    bool includeSubdirectories = false;
    bool useMouseGestures = false;
    bool showVisualization = false;
    bool showButtons = false;
    bool animatedButtons = false;
    bool animatedButtonsEnabled = true;
    bool highlightLine = false;
    bool scroll = false;
    bool smoothScrolling = false;
    bool smoothScrollingEnabled = true;
    bool searchId3v2 = false;
    bool searchLyrics3 = false;
    bool searchInternet = false;
    bool excludeTextInBrackets = false;
    bool beatDetection = false;
    int visStyleIndex = 0;
    int visRadiusSpin = 0;
    TrackBarState textSize{14, 30, 17};
    TrackBarState visScale{10, 300, 100};
    std::string visScaleLabel = "100%";
};

// One key that the profile writer refused (a value with a line break, say); every other
// key was saved.
struct RefusedSetting {
    std::string key;      // "[Section] Key"
    std::string message;  // the writer's reason
};

// What a save did. Settings.ini as a whole either was written (with every key but the
// refused ones) or was not written at all (fileError).
struct [[nodiscard]] SettingsSaveResult {
    std::vector<RefusedSetting> refused;
    std::string fileError;   // Settings.ini could not be read or written: nothing saved
    std::string sitesError;  // UserFilters.ini could not be written

    [[nodiscard]] bool ok() const {
        return refused.empty() && fileError.empty() && sitesError.empty();
    }
    // What the user is to be told, one failure a line: the refused keys and the search
    // sites' error (the lost choices of a session). A file that could not be written at
    // all goes to the log only. Empty when there is nothing to tell.
    [[nodiscard]] std::string Report() const;
};

class TSettings {
public:
    using LogFunction = std::function<void(std::string_view where, std::string_view what)>;

    // `display` must outlive the holder. `log` receives the plug-in log's entries.
    TSettings(SettingsDisplay& display, LogFunction log);

    // Sets up the folders below `pluginsDirectory` (ending with "/"), reads
    // Settings.ini through the setters and loads the search sites.
    void LoadFromFile(const std::string& pluginsDirectory);
    // Writes every setting, then the search sites. A key whose value the writer refuses
    // is left as the file had it and reported; every other key is still saved. Each
    // failure also goes to the log.
    SettingsSaveResult SaveSettings();

    // Settings fields, named after their keys (settings_keys.h), which the key table in
    // settings.cpp ties to their defaults and setters.
    bool AnimateButtons = false;
    bool UseMouseGestures = false;
    bool IncludeSubDirectoriesInSearch = false;
    std::int32_t UpdateTimeMs = 0;
    float Scale = 0;
    bool VisEnableBeatDetection = false;
    std::int32_t VisStyle = 0;
    std::int32_t VisRadius = 0;
    std::string LyricsDir;
    std::string LegacyCharset;
    bool Scroll = false;
    bool ScrollSmooth = false;
    bool ShowButtons = false;
    bool ShowVisualization = false;
    bool HighlightLine = false;
    bool SearchID3v2 = false;
    bool SearchLyrics3 = false;
    bool SearchInternet = false;
    bool CloseZelvaroAgentOnExit = false;
    bool ExcludeTextInBrackets = false;

    // Fields not stored in Settings.ini.
    std::string SettingsFileName;
    std::string PluginsDirectory;
    std::string ZelvaroDirectory;
    float SeparatorRestoreOffset = -1;
    FilterList SearchSites;

    void SetAnimateButtons(bool value);
    void SetUseMouseGestures(bool value);
    void SetIncludeSubDirectoriesInSearch(bool value);
    void SetUpdateTimeMs(std::int32_t value);
    void SetScale(float value);
    void SetVisEnableBeatDetection(bool value);
    void SetVisStyle(std::int32_t value);
    void SetVisRadius(std::int32_t value);
    void SetLyricsDir(const std::string& value);
    void SetLegacyCharset(const std::string& value) { LegacyCharset = value; }
    void SetScroll(bool value);
    void SetScrollSmooth(bool value);
    void SetShowButtons(bool value);
    void SetShowVisualization(bool value);
    void SetHighlightLine(bool value);
    void SetSearchID3v2(bool value);
    void SetSearchLyrics3(bool value);
    void SetSearchInternet(bool value);
    void SetCloseZelvaroAgentOnExit(bool value);
    void SetExcludeTextInBrackets(bool value);

    // The search sites of both filter files, merged (the user's file first).
    void LoadSearchSites();
    void AddOrReplaceFilter(TFilter record);
    // Writes SearchSites to UserFilters.ini; an error text, empty on success.
    std::string SaveSearchSites();

    // The dialog's controls and their handlers.
    [[nodiscard]] const SettingsControls& Controls() const { return controls_; }
    // Moves a slider as the user or a program step does; runs its change handler
    // when the position changes.
    void SetTextSizeSlider(int position);
    void SetVisScaleSlider(int position);
    // The spin buttons of the radius box were clicked; `spinPosition` is the control's
    // position read as a signed 16-bit number.
    void VisRadiusSpinClicked(int spinPosition);
    // Called after any control state changed, so a dialog can refresh itself.
    void SetControlsChangedCallback(std::function<void()> callback);

    // Paths of the filter files in the plug-in's folder.
    [[nodiscard]] std::string UserFiltersFileName() const;
    [[nodiscard]] std::string FiltersFileName() const;

private:
    void ControlsChanged();
    void TextSizeSliderChanged();
    void VisScaleSliderChanged();
    void CreateFolder(const std::string& path, std::string_view what);

    SettingsDisplay& display_;
    LogFunction log_;
    SettingsControls controls_;
    std::function<void()> controlsChanged_;
};

}  // namespace zelvaro
