#include "plugin/core/settings/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "shared/profile/profile_document.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

constexpr const char* kLoadWhere = "TSettings.LoadFromFile";
constexpr const char* kSaveWhere = "TSettings.SaveSettings";

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The float a value stands for; nothing unless the whole (trimmed) text converts.
std::optional<float> ParseFloat(std::string_view text) {
    text = text::Trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// General notation with up to 15 significant digits, always with a point, so that a
// file written here reads back the same on any locale.
std::string FormatFloat(float value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", static_cast<double>(value));
    return buffer;
}

bool ReadBool(const profile::ProfileDocument& doc, std::string_view section, std::string_view key,
              bool defaultValue) {
    return doc.ReadInt(section, key, defaultValue ? 1 : 0) != 0;
}

}  // namespace

TSettings::TSettings(SettingsDisplay& display, LogFunction log)
    : display_(display), log_(std::move(log)) {}

void TSettings::SetControlsChangedCallback(std::function<void()> callback) {
    controlsChanged_ = std::move(callback);
}

void TSettings::ControlsChanged() {
    if (controlsChanged_) {
        controlsChanged_();
    }
}

std::string TSettings::UserFiltersFileName() const {
    return PluginsDirectory + "Zelvaro/UserFilters.ini";
}

std::string TSettings::FiltersFileName() const {
    return PluginsDirectory + "Zelvaro/Filters.ini";
}

void TSettings::CreateFolder(const std::string& path, std::string_view what) {
    if (DirectoryExists(path)) {
        return;
    }
    // One level only: a missing parent is a failure like any other.
    if (::mkdir(path.c_str(), 0777) != 0 && !DirectoryExists(path)) {
        std::string entry(what);
        entry += "\"" + path + "\", using default settings";
        if (log_) {
            log_(kLoadWhere, entry);
        }
    }
}

void TSettings::LoadFromFile(const std::string& pluginsDirectory) {
    controls_.versionLabel = "Version 1.2";
    SeparatorRestoreOffset = -1;

    PluginsDirectory = pluginsDirectory;
    CreateFolder(PluginsDirectory, "Unable to create plugins dir");
    ZelvaroDirectory = PluginsDirectory + "Zelvaro/";
    CreateFolder(ZelvaroDirectory, "Unable to create Zelvaro dir");
    CreateFolder(ZelvaroDirectory + "lyrics", "Unable to create Zelvaro dir");

    SettingsFileName = ZelvaroDirectory + "Settings.ini";
    profile::ProfileDocument doc;
    // A missing or unreadable file simply gives every default.
    (void)doc.Load(SettingsFileName);

    display_.EnableMouseGestureRecognition();

    const int storedSize = doc.ReadInt("General", "FontSize", display_.FontSize());
    display_.SetFontSize(std::min(storedSize, 30));
    SetTextSizeSlider(display_.FontSize());

    SetAnimateButtons(ReadBool(doc, "General", "AnimateButtons", false));
    SetUseMouseGestures(ReadBool(doc, "General", "UseMouseGestures", true));
    SetIncludeSubDirecoriesInSearch(ReadBool(doc, "General", "IncludeSubDirecoriesInSearch", true));

    SetUpdateTimeMs(doc.ReadInt("Visualization", "UpdateTimeMs", 40));
    const float designScale = display_.VisualizationScaleX();
    const auto storedScale = doc.Find("Visualization", "Scale");
    SetScale(storedScale ? ParseFloat(*storedScale).value_or(designScale) : designScale);
    SetVisEnableBeatDetection(ReadBool(doc, "Visualization", "VisEnableBeatDetection", true));
    SetVisStyle(doc.ReadInt("Visualization", "VisStyle", 0));
    SetVisRadius(doc.ReadInt("Visualization", "VisRadius", 6));

    SetLyricsDir(doc.ReadString("Files", "LyricsDir", PluginsDirectory + "Zelvaro/lyrics"));

    SetScroll(ReadBool(doc, "Display", "Scroll", true));
    SetScrollSmooth(ReadBool(doc, "Display", "ScrollSmooth", true));
    SetShowButtons(ReadBool(doc, "Display", "ShowButtons", true));
    SetShowVisualization(ReadBool(doc, "Display", "ShowVisualization", true));
    SetHighlightLine(ReadBool(doc, "Display", "HighlightLine", true));

    SetSearchID3v2(ReadBool(doc, "Lyrics", "SearchID3v2", true));
    SetSearchLyrics3(ReadBool(doc, "Lyrics", "SearchLyrics3", true));
    SetSearchInternet(ReadBool(doc, "Lyrics", "SearchInternet", true));
    SetCloseZelvaroAgentOnExit(ReadBool(doc, "Lyrics", "CloseZelvaroAgentOnExit", true));
    SetExcludeTextInBrackets(ReadBool(doc, "Lyrics", "ExcludeTextInBrackets", true));

    LoadSearchSites();
    ControlsChanged();
}

std::string TSettings::SaveSettings() {
    const std::string file = ZelvaroDirectory + "Settings.ini";
    profile::ProfileDocument doc;
    profile::ProfileStatus status = doc.Load(file);
    const auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    const std::tuple<const char*, const char*, std::string> keys[] = {
        {"General", "FontSize", std::to_string(display_.FontSize())},
        {"General", "AnimateButtons", b(AnimateButtons)},
        {"General", "UseMouseGestures", b(UseMouseGestures)},
        {"Files", "LyricsDir", LyricsDir},
        {"General", "IncludeSubDirecoriesInSearch", b(IncludeSubDirecoriesInSearch)},
        {"Visualization", "UpdateTimeMs", std::to_string(UpdateTimeMs)},
        {"Visualization", "Scale", FormatFloat(Scale)},
        {"Visualization", "VisRadius", std::to_string(VisRadius)},
        {"Visualization", "VisEnableBeatDetection", b(VisEnableBeatDetection)},
        {"Visualization", "VisStyle", std::to_string(VisStyle)},
        {"Display", "Scroll", b(Scroll)},
        {"Display", "ScrollSmooth", b(ScrollSmooth)},
        {"Display", "ShowButtons", b(ShowButtons)},
        {"Display", "ShowVisualization", b(ShowVisualization)},
        {"Display", "HighlightLine", b(HighlightLine)},
        {"Lyrics", "SearchID3v2", b(SearchID3v2)},
        {"Lyrics", "SearchLyrics3", b(SearchLyrics3)},
        {"Lyrics", "SearchInternet", b(SearchInternet)},
        {"Lyrics", "CloseZelvaroAgentOnExit", b(CloseZelvaroAgentOnExit)},
        {"Lyrics", "ExcludeTextInBrackets", b(ExcludeTextInBrackets)},
    };
    for (const auto& [section, key, value] : keys) {
        if (!status.ok()) {
            break;
        }
        status = doc.WriteString(section, key, value);
    }
    if (status.ok()) {
        status = doc.Save(file);
    }
    if (!status.ok() && log_) {
        log_(kSaveWhere, status.message);
    }
    return SaveSearchSites();
}

void TSettings::SetAnimateButtons(bool value) {
    AnimateButtons = value;
    controls_.animatedButtons = value;
    ControlsChanged();
}

void TSettings::SetUseMouseGestures(bool value) {
    UseMouseGestures = value;
    controls_.useMouseGestures = value;
    ControlsChanged();
}

void TSettings::SetIncludeSubDirecoriesInSearch(bool value) {
    IncludeSubDirecoriesInSearch = value;
    controls_.includeSubdirectories = value;
    ControlsChanged();
}

void TSettings::SetUpdateTimeMs(std::int32_t value) {
    UpdateTimeMs = value;
}

void TSettings::SetScale(float value) {
    Scale = value;
    SetVisScaleSlider(static_cast<int>(std::lround(static_cast<double>(value) * 200.0)));
    controls_.visScaleLabel = std::to_string(controls_.visScale.position) + "%";
    display_.SetVisualizationScale(value);
    ControlsChanged();
}

void TSettings::SetVisEnableBeatDetection(bool value) {
    VisEnableBeatDetection = value;
    controls_.beatDetection = value;
    ControlsChanged();
}

void TSettings::SetVisStyle(std::int32_t value) {
    VisStyle = value;
    controls_.visStyleIndex = value;
    ControlsChanged();
}

void TSettings::SetVisRadius(std::int32_t value) {
    VisRadius = value;
    controls_.visRadiusSpin = value;
    display_.RebuildVisualization(value);
    ControlsChanged();
}

void TSettings::SetLyricsDir(const std::string& value) {
    LyricsDir = value;
    controls_.lyricsDirCaption = value;
    ControlsChanged();
}

void TSettings::SetScroll(bool value) {
    Scroll = value;
    controls_.scroll = value;
    controls_.smoothScrollingEnabled = value;
    ControlsChanged();
}

void TSettings::SetScrollSmooth(bool value) {
    ScrollSmooth = value;
    controls_.smoothScrolling = value;
    ControlsChanged();
}

void TSettings::SetShowButtons(bool value) {
    ShowButtons = value;
    controls_.showButtons = value;
    display_.SetButtonsVisible(value);
    if (SeparatorRestoreOffset > 0) {
        SetShowVisualization(ShowVisualization);
    }
    controls_.animatedButtonsEnabled = value;
    ControlsChanged();
}

void TSettings::SetShowVisualization(bool value) {
    const bool old = ShowVisualization;
    ShowVisualization = value;
    if (value) {
        if (SeparatorRestoreOffset > 0) {
            display_.SetSeparatorDistance(SeparatorRestoreOffset);
        }
        display_.SetSeparatorVisible(true);
    } else {
        if (value != old) {
            SeparatorRestoreOffset = display_.SeparatorDistance();
        }
        display_.SetSeparatorDistance(ShowButtons ? 50.0f : 20.0f);
        display_.SetSeparatorVisible(false);
    }
    display_.NudgeWidth();
    display_.SetVisualizationVisible(value);
    controls_.showVisualization = value;
    ControlsChanged();
}

void TSettings::SetHighlightLine(bool value) {
    HighlightLine = value;
    controls_.highlightLine = value;
    ControlsChanged();
}

void TSettings::SetSearchID3v2(bool value) {
    SearchID3v2 = value;
    controls_.searchId3v2 = value;
    ControlsChanged();
}

void TSettings::SetSearchLyrics3(bool value) {
    SearchLyrics3 = value;
    controls_.searchLyrics3 = value;
    ControlsChanged();
}

void TSettings::SetSearchInternet(bool value) {
    SearchInternet = value;
    controls_.searchInternet = value;
    ControlsChanged();
}

void TSettings::SetCloseZelvaroAgentOnExit(bool value) {
    CloseZelvaroAgentOnExit = value;
}

void TSettings::SetExcludeTextInBrackets(bool value) {
    ExcludeTextInBrackets = value;
    controls_.excludeTextInBrackets = value;
    ControlsChanged();
}

void TSettings::SetTextSizeSlider(int position) {
    const int clamped = std::clamp(position, controls_.textSize.min, controls_.textSize.max);
    if (clamped == controls_.textSize.position) {
        return;
    }
    controls_.textSize.position = clamped;
    TextSizeSliderChanged();
    ControlsChanged();
}

void TSettings::TextSizeSliderChanged() {
    // One below the slider, then one larger: the display lays the text out once
    // and reports the size back, which equals the slider's position.
    display_.SetFontSize(controls_.textSize.position - 1);
    display_.ChangeTextSize(true);
}

void TSettings::SetVisScaleSlider(int position) {
    const int clamped = std::clamp(position, controls_.visScale.min, controls_.visScale.max);
    if (clamped == controls_.visScale.position) {
        return;
    }
    controls_.visScale.position = clamped;
    VisScaleSliderChanged();
    ControlsChanged();
}

void TSettings::VisScaleSliderChanged() {
    SetScale(static_cast<float>(controls_.visScale.position) / 200.0f);
    controls_.visScaleLabel = std::to_string(controls_.visScale.position) + "%";
}

void TSettings::VisRadiusSpinClicked(int spinPosition) {
    SetVisRadius(static_cast<std::int16_t>(spinPosition));
}

void TSettings::LoadSearchSites() {
    SearchSites = LoadFilterFiles(UserFiltersFileName(), FiltersFileName());
    ControlsChanged();
}

void TSettings::AddOrReplaceFilter(TFilter record) {
    zelvaro::AddOrReplaceFilter(SearchSites, std::move(record));
}

std::string TSettings::SaveSearchSites() {
    return SaveFilterList(SearchSites, UserFiltersFileName());
}

}  // namespace zelvaro
