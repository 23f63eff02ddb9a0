/*
 * Keeps the plugin's settings, loading and saving Settings.ini through one table that pairs each
 * key with its field, setter and default. LoadFromFile creates the plugin folders, reads the file
 * and applies every key through its setter in loadStep order. It then loads the search sites and
 * signals a refresh. SaveSettings writes each field back in table order, collecting per-key
 * refusals, then saves the search sites. Each setter stores its field, mirrors it into controls_
 * and sometimes the display, and calls ControlsChanged. Sliders clamp and return early on an
 * unchanged position, which stops the recursion between SetScale and the scale slider.
 */
#include "plugin/core/settings/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "plugin/core/settings/settings_keys.h"
#include "shared/profile/profile_document.h"
#include "shared/text/legacy_charset.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

// Passed as the first argument of log_ to mark messages from loading and from saving.
constexpr const char* kLoadWhere = "TSettings.LoadFromFile";
constexpr const char* kSaveWhere = "TSettings.SaveSettings";

// True only when stat succeeds and the path is a directory; a regular file with that name counts
// as missing.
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
    // from_chars ignores the locale. Text left over after the number, such as "0.75x", or a
    // leading '+' fails the ptr != end or ec test. "inf" parses but fails isfinite, and "1e39" is
    // refused because it exceeds the float range and could not be cast.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value) ||
        std::abs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(value);
}

// General notation with up to 15 significant digits, always with a point, so that a
// file written here reads back the same on any locale (printf would follow the user's
// numeric locale, which a Qt application takes on: "0,75" in German).
std::string FormatFloat(float value) {
    char buffer[64];  // room for any double at this precision: the conversion cannot fail
    // Example: 0.75f gives "0.75", while 0.1f widens to 0.1000000014901161..., giving
    // "0.100000001490116", which ParseFloat turns back into the same float.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                       std::chars_format::general, 15);
    return std::string(buffer, written.ptr);
}

// The kinds of keys, each with its field, its setter and its default. FontSize has no
// field: it is the display font's size.
struct FontSizeKey {};
struct BoolKey {
    bool TSettings::*field;
    void (TSettings::*setter)(bool);
    bool defaultValue;
};
struct IntKey {
    std::int32_t TSettings::*field;
    void (TSettings::*setter)(std::int32_t);
    std::int32_t defaultValue;
};
struct FloatKey {
    float TSettings::*field;
    void (TSettings::*setter)(float);
    // The default comes from the display's current visualization scale, so it is computed when the
    // key is loaded.
    float (*defaultValue)(const SettingsDisplay&);
};
struct TextKey {
    std::string TSettings::*field;
    void (TSettings::*setter)(const std::string&);
    // Called with the settings object because a default may depend on other fields; the lyrics
    // folder default needs PluginsDirectory.
    std::string (*defaultValue)(const TSettings&);
};

struct SettingKey {
    // Section and name of the entry in Settings.ini. Saving writes them in refusal messages as
    // "[section] name".
    settings_keys::Key key;
    std::variant<FontSizeKey, BoolKey, IntKey, FloatKey, TextKey> kind;
    // Place in the order LoadFromFile applies the keys, which setters with effects on
    // the display depend on (the radius rebuilds the visualization from the other
    // visualization settings; ShowButtons comes before ShowVisualization).
    int loadStep;
};

namespace keys = settings_keys;
using S = TSettings;

// Every key of Settings.ini, in the order a new file lists them (the order of saving).
const SettingKey kSettingKeys[] = {
    {keys::kFontSize, FontSizeKey{}, 0},
    {keys::kAnimateButtons, BoolKey{&S::AnimateButtons, &S::SetAnimateButtons, false}, 1},
    {keys::kUseMouseGestures, BoolKey{&S::UseMouseGestures, &S::SetUseMouseGestures, true}, 2},
    {keys::kIncludeSubDirectoriesInSearch,
     BoolKey{&S::IncludeSubDirectoriesInSearch, &S::SetIncludeSubDirectoriesInSearch, true}, 3},
    {keys::kLyricsDir,
     TextKey{&S::LyricsDir, &S::SetLyricsDir,
             [](const TSettings& s) { return s.PluginsDirectory + "Zelvaro/lyrics"; }},
     9},
    {keys::kLegacyCharset,
     TextKey{&S::LegacyCharset, &S::SetLegacyCharset,
             [](const TSettings&) { return std::string(text::kAutoLegacyCharset); }},
     20},
    {keys::kUpdateTimeMs, IntKey{&S::UpdateTimeMs, &S::SetUpdateTimeMs, 40}, 4},
    {keys::kScale,
     FloatKey{&S::Scale, &S::SetScale,
              [](const SettingsDisplay& d) { return d.VisualizationScaleX(); }},
     5},
    {keys::kVisRadius, IntKey{&S::VisRadius, &S::SetVisRadius, 6}, 8},
    {keys::kVisEnableBeatDetection,
     BoolKey{&S::VisEnableBeatDetection, &S::SetVisEnableBeatDetection, true}, 6},
    {keys::kVisStyle, IntKey{&S::VisStyle, &S::SetVisStyle, 0}, 7},
    {keys::kScroll, BoolKey{&S::Scroll, &S::SetScroll, true}, 10},
    {keys::kScrollSmooth, BoolKey{&S::ScrollSmooth, &S::SetScrollSmooth, true}, 11},
    {keys::kShowButtons, BoolKey{&S::ShowButtons, &S::SetShowButtons, true}, 12},
    {keys::kShowVisualization, BoolKey{&S::ShowVisualization, &S::SetShowVisualization, true}, 13},
    {keys::kHighlightLine, BoolKey{&S::HighlightLine, &S::SetHighlightLine, true}, 14},
    {keys::kSearchID3v2, BoolKey{&S::SearchID3v2, &S::SetSearchID3v2, true}, 15},
    {keys::kSearchLyrics3, BoolKey{&S::SearchLyrics3, &S::SetSearchLyrics3, true}, 16},
    {keys::kSearchInternet, BoolKey{&S::SearchInternet, &S::SetSearchInternet, true}, 17},
    {keys::kCloseZelvaroAgentOnExit,
     BoolKey{&S::CloseZelvaroAgentOnExit, &S::SetCloseZelvaroAgentOnExit, true}, 18},
    {keys::kExcludeTextInBrackets,
     BoolKey{&S::ExcludeTextInBrackets, &S::SetExcludeTextInBrackets, true}, 19},
};

// Merges the per-kind lambdas into one visitor for std::visit; the deduction guide below lets
// Overloaded{...} be written without template arguments.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

std::string SettingsSaveResult::Report() const {
    // Joins one line per refused key, then the search sites error, with newlines and no trailing
    // newline. The text is empty when both are absent. fileError is not included.
    std::string text;
    for (const RefusedSetting& r : refused) {
        text += (text.empty() ? "" : "\n") + ("Setting " + r.key + " not saved: " + r.message);
    }
    if (!sitesError.empty()) {
        text += (text.empty() ? "" : "\n") + sitesError;
    }
    return text;
}

TSettings::TSettings(SettingsDisplay& display, LogFunction log)
    : display_(display), log_(std::move(log)) {}

void TSettings::SetControlsChangedCallback(std::function<void()> callback) {
    controlsChanged_ = std::move(callback);
}

void TSettings::ControlsChanged() {
    // Without a callback this does nothing, so setters may run before one is registered.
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
    controls_.versionLabel = "Version " ZELVARO_VERSION;
    // Reset so that SetShowButtons and SetShowVisualization restore no separator distance, since
    // they act only on values above 0, until hiding records one.
    SeparatorRestoreOffset = -1;

    // Set before anything else because the folders, the lyrics default and the filter file names
    // are built by appending "Zelvaro/" directly, so the argument must end with a path separator.
    PluginsDirectory = pluginsDirectory;
    CreateFolder(PluginsDirectory, "Unable to create plugins dir");
    ZelvaroDirectory = PluginsDirectory + "Zelvaro/";
    CreateFolder(ZelvaroDirectory, "Unable to create Zelvaro dir");
    CreateFolder(ZelvaroDirectory + "lyrics", "Unable to create Zelvaro dir");

    SettingsFileName = ZelvaroDirectory + "Settings.ini";
    profile::ProfileDocument doc;
    // A missing or unreadable file simply gives every default.
    (void)doc.Load(SettingsFileName);

    // Called before the keys are applied, whatever the stored UseMouseGestures value is.
    display_.EnableMouseGestureRecognition();

    std::vector<const SettingKey*> inLoadOrder;
    for (const SettingKey& k : kSettingKeys) {
        inLoadOrder.push_back(&k);
    }
    // The loadStep values in the table are all distinct, so the unstable sort still gives one
    // order. Example: VisRadius (8) follows VisEnableBeatDetection (6) and VisStyle (7), so its
    // rebuild sees both, and LegacyCharset (20) comes last.
    std::ranges::sort(inLoadOrder, {}, &SettingKey::loadStep);
    for (const SettingKey* k : inLoadOrder) {
        const std::string_view section = k->key.section;
        const std::string_view name = k->key.name;
        std::visit(
            Overloaded{
                [&](const FontSizeKey&) {
                    // The default is the display's current size, and a stored value is capped at
                    // 30 with no lower bound. Example: 40 becomes 30. The slider is then synced to
                    // what the display reports.
                    const int stored = doc.ReadInt(section, name, display_.FontSize());
                    display_.SetFontSize(std::min(stored, 30));
                    SetTextSizeSlider(display_.FontSize());
                },
                [&](const BoolKey& b) {
                    (this->*b.setter)(doc.ReadInt(section, name, b.defaultValue ? 1 : 0) != 0);
                },
                [&](const IntKey& i) {
                    (this->*i.setter)(doc.ReadInt(section, name, i.defaultValue));
                },
                [&](const FloatKey& f) {
                    const float fallback = f.defaultValue(display_);
                    // Find returns the raw text, so a present but unparsable value such as "abc"
                    // or "0,75" falls back to the display's scale.
                    const auto stored = doc.Find(section, name);
                    (this->*f.setter)(stored ? ParseFloat(*stored).value_or(fallback) : fallback);
                },
                [&](const TextKey& t) {
                    (this->*t.setter)(doc.ReadString(section, name, t.defaultValue(*this)));
                },
            },
            k->kind);
    }

    // Search sites are loaded after all keys, and a final ControlsChanged refreshes the controls
    // once more.
    LoadSearchSites();
    ControlsChanged();
}

SettingsSaveResult TSettings::SaveSettings() {
    SettingsSaveResult result;
    // The same path that LoadFromFile stored in SettingsFileName, rebuilt from ZelvaroDirectory.
    const std::string file = ZelvaroDirectory + "Settings.ini";
    profile::ProfileDocument doc;
    // A file that exists but cannot be read is never replaced.
    profile::ProfileStatus status = doc.Load(file);
    // When loading fails no key is written and Save is not called; the load's message becomes
    // fileError.
    if (status.ok()) {
        for (const SettingKey& k : kSettingKeys) {
            const std::string_view section = k.key.section;
            const std::string_view name = k.key.name;
            // Bools become "1" or "0", ints decimal text, floats FormatFloat text and text values
            // are written as stored. FontSize is taken from the display, not from a field.
            const std::string value = std::visit(
                Overloaded{
                    [&](const FontSizeKey&) { return std::to_string(display_.FontSize()); },
                    [&](const BoolKey& b) { return std::string(this->*b.field ? "1" : "0"); },
                    [&](const IntKey& i) { return std::to_string(this->*i.field); },
                    [&](const FloatKey& f) { return FormatFloat(this->*f.field); },
                    [&](const TextKey& t) { return this->*t.field; },
                },
                k.kind);
            // One value the file cannot hold must not cost the others.
            if (const profile::ProfileStatus written = doc.WriteString(section, name, value);
                !written.ok()) {
                result.refused.push_back(
                    {"[" + std::string(section) + "] " + std::string(name), written.message});
            }
        }
        // Reassigned so that a failed save, rather than the earlier successful load, ends up in
        // fileError.
        status = doc.Save(file);
    }
    if (!status.ok()) {
        result.fileError = status.message;
    }
    if (log_) {
        for (const RefusedSetting& r : result.refused) {
            log_(kSaveWhere, r.key + ": " + r.message);
        }
        if (!result.fileError.empty()) {
            log_(kSaveWhere, result.fileError);
        }
    }
    // Saved even when Settings.ini failed; its error is kept apart from fileError and is reported
    // by Report.
    result.sitesError = SaveSearchSites();
    return result;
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

void TSettings::SetIncludeSubDirectoriesInSearch(bool value) {
    IncludeSubDirectoriesInSearch = value;
    controls_.includeSubdirectories = value;
    ControlsChanged();
}

void TSettings::SetUpdateTimeMs(std::int32_t value) {
    UpdateTimeMs = value;
}

void TSettings::SetScale(float value) {
    Scale = value;
    // At 200 slider steps per unit, this recurses through VisScaleSliderChanged only when the
    // position moves. Example: 0.753 gives 151; the inner SetScale(0.755) stores Scale = 0.755,
    // and its own slider call finds 151 unchanged and returns.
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
    // Rebuilds the visualization, which is why loadStep puts this key after beat detection and
    // style.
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
    // Smooth scrolling's control is enabled only while scrolling is on.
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
    // The hidden separator distance depends on ShowButtons (50 or 20), so it is reapplied once a
    // restore offset is recorded. Example: with a saved 300, turning buttons off sets the hidden
    // distance to 20.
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
        // Recorded only on a real change from shown to hidden; a repeated hide would otherwise
        // save the collapsed 50 or 20 over the distance to restore.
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
    // Positions outside the slider range are clamped. An unchanged position returns with no
    // display change and no ControlsChanged.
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
    // The early return on an unchanged position is what ends the SetScale and slider recursion.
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
    // Narrowed to 16 bits before SetVisRadius widens it again, so only -32768..32767 pass
    // unchanged.
    SetVisRadius(static_cast<std::int16_t>(spinPosition));
}

void TSettings::LoadSearchSites() {
    // Both filter files live in the Zelvaro folder under PluginsDirectory, so this needs
    // LoadFromFile to have set that first.
    SearchSites = LoadFilterFiles(UserFiltersFileName(), FiltersFileName());
    ControlsChanged();
}

void TSettings::AddOrReplaceFilter(TFilter record) {
    // Changes only the list in memory; SaveSearchSites writes it to the user filters file.
    zelvaro::AddOrReplaceFilter(SearchSites, std::move(record));
}

std::string TSettings::SaveSearchSites() {
    // Report treats an empty string returned here as no error.
    return SaveFilterList(SearchSites, UserFiltersFileName());
}

}  // namespace zelvaro
