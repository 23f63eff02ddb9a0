#pragma once
// TFormMain: the plug-in's one window. A borderless, resizable window whose client area
// is the 3D view with the lyric lines, plus a scroll bar on the right. It owns every
// object of the plug-in, runs the song cycle once per frame (poll the player, look up
// the new song's lyrics, ask the agent when there are none) and shows the agent's
// progress in a status label.
//
// Components are public members, as the other parts of the plug-in (lyric layout,
// buttons, editor, preferences) reach the window's scenes, timers and controls through
// it. Everything runs on the GUI thread.

#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugin/core/agentlink/agent_link.h"
#include "plugin/core/layout/lyric_layout.h"
#include "plugin/core/log/plugin_log.h"
#include "plugin/core/lookup/lyric_file_index.h"
#include "plugin/core/lyrics/lyrics_time.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/player/song_memory.h"
#include "plugin/core/settings/settings.h"
#include "plugin/core/tags/mp3_tag.h"
#include "plugin/scene/bitmap_font.h"
#include "plugin/scene/cadencer.h"
#include "plugin/scene/camera.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/light_source.h"
#include "plugin/scene/scene.h"
#include "plugin/scene/scene_group.h"
#include "plugin/scene/scene_viewer.h"
#include "shared/msg/message_layer.h"
#include "shared/platform/user_message.h"

namespace zelvaro {

class TDisplayTextNoTimestamp;

// What the window needs from its surroundings; tests give their own.
struct FormMainEnvironment {
    // The song memory; it lives as long as the library, longer than any window.
    SongMemory* song = nullptr;
    // The player's "Plugins/" folder, ending with "/".
    std::string pluginsDirectory;
    // Posts the quit message that makes the host stop the module.
    std::function<void()> postQuit;
};

class TFormMain final : public QWidget, public SettingsDisplay {
    Q_OBJECT

public:
    static constexpr std::string_view kWindowClass = "TFormMain";
    static constexpr std::string_view kAgentNotRunning = "[ZelvaroAgent not running]";
    static constexpr std::string_view kDownloading = "Downloading..";
    static constexpr std::string_view kErrorConnecting = "Error Connecting";

    enum DisplayMode : std::uint8_t { kModeCreated = 0, kModeLyrics = 1, kModeEdit = 3 };

    explicit TFormMain(FormMainEnvironment environment);
    ~TFormMain() override;
    TFormMain(const TFormMain&) = delete;
    TFormMain& operator=(const TFormMain&) = delete;

    // The module's Render: one frame.
    void FrameTick();
    // True when the mode changed.
    bool SetDisplayMode(std::uint8_t mode);
    [[nodiscard]] std::uint8_t DisplayModeValue() const { return displayMode_; }
    // The song-change step.
    void LoadSongLyrics();
    void AddToLog(std::string_view where, std::string_view what) { log_.AddToLog(where, what); }
    void ShowHelp();
    // The editor's time texts; a bad text is logged to this window's log.
    [[nodiscard]] std::int32_t LyricsTimeFromString(std::string_view text) {
        return zelvaro::LyricsTimeFromString(text, log_.Sink());
    }
    [[nodiscard]] static std::string LyricsTimeToString(std::int32_t ms) {
        return zelvaro::LyricsTimeToString(ms);
    }
    // Runs the current mode's resize handling now.
    void RunResizeHandler();
    // The display camera's scale for the current size.
    void FormResize();
    void ToggleMaximized();

    // SettingsDisplay
    [[nodiscard]] int FontSize() const override;
    void SetFontSize(int points) override;
    void ChangeTextSize(bool larger) override;
    [[nodiscard]] float VisualizationScaleX() const override;
    void SetVisualizationScale(float scale) override;
    void SetVisualizationVisible(bool visible) override;
    void RebuildVisualization(int radius) override;
    void SetButtonsVisible(bool visible) override;
    [[nodiscard]] float SeparatorDistance() const override;
    void SetSeparatorDistance(float pixels) override;
    void SetSeparatorVisible(bool visible) override;
    void NudgeWidth() override;
    void EnableMouseGestureRecognition() override;

    // Timer handlers (public so that tests can fire them without waiting).
    void TimerHideDownlaodLabelTimer();
    void TimerResizeEventTimer();
    void TimerUpdateFPSTimer();

    // The agent's status text, as its WM_COPYDATA record brings it.
    void AgentStatus(const std::string& text);

    // --- owned objects
    [[nodiscard]] TSettings& Settings() { return *settings_; }
    [[nodiscard]] TTextLyrics& Lyrics() { return lyrics_; }
    [[nodiscard]] TDisplayTextNoTimestamp& DisplayObject() { return *display_; }
    [[nodiscard]] SongMemory& Song() { return *env_.song; }
    [[nodiscard]] TPluginLog& Log() { return log_; }
    [[nodiscard]] AgentLink& Agent() { return *agent_; }
    [[nodiscard]] msg::WindowHandle MessageWindowHandle() const;
    [[nodiscard]] int VisualizationRadius() const { return visualizationRadius_; }
    [[nodiscard]] std::string HelpFileName() const;

    // --- the controls (named as the rest of the plug-in knows them)
    scene::SceneViewer* GLSceneViewerMain = nullptr;
    QScrollBar* JvScrollBar1 = nullptr;
    // The scroll bar's range and position as the lyric layout works with them.
    layout::ScrollBarState ScrollBar;

    std::shared_ptr<scene::BitmapFont> GLWindowsBitmapFontTextNoTimestamp;
    std::shared_ptr<scene::BitmapFont> GLWindowsBitmapFontNoTimestampExit;
    std::shared_ptr<scene::BitmapFont> GLWindowsBitmapFontDownloading;

    scene::Scene GLSceneTextNoTimestamp;
    scene::SceneGroup* GLDummyCubeVisualization = nullptr;
    scene::LightSource* GLLightSource1 = nullptr;
    scene::SceneGroup* GLDummyCubeTextNoTimestamp = nullptr;
    scene::HudText* GLHUDTextNoTimestampContainer = nullptr;
    scene::HudText* GLHUDTextNoTimestampExit = nullptr;
    scene::HudText* GLHUDTextNoTimestampFPS = nullptr;
    scene::HudText* GLHUDTextNoTimestampDownloading = nullptr;
    scene::HudText* GLHUDTextNoTimestampSeperator = nullptr;
    scene::SceneGroup* GLDummyCubeButtons = nullptr;
    scene::Camera* GLCameraTextNoTimestamp = nullptr;

    scene::Scene GLSceneEdit;
    scene::LightSource* GLLightSourceEdit = nullptr;
    scene::SceneGroup* GLDummyCubeEdit = nullptr;
    scene::HudText* GLHUDTextEditLabel = nullptr;
    scene::HudText* GLHUDTextEditSongNameLabel = nullptr;
    scene::HudText* GLHUDTextEditSong = nullptr;
    scene::HudText* GLHUDTextEditSaveToLabel = nullptr;
    scene::HudText* GLHUDTextEditSaveTo = nullptr;
    scene::HudText* GLHUDTextLengthLabel = nullptr;
    scene::HudText* GLHUDTextLength = nullptr;
    scene::HudText* GLHUDTextEditTimeLabel = nullptr;
    scene::HudText* GLHUDTextEditTime = nullptr;
    scene::HudText* GLHUDTextEditLyricLyrics = nullptr;
    scene::HudText* GLHUDTextEditExit = nullptr;
    scene::Camera* GLCameraEdit = nullptr;

    scene::Cadencer GLCadencer1;

    QTimer* TimerHideDownlaodLabel = nullptr;
    QTimer* TimerResizeEvent = nullptr;
    QTimer* TimerAllowScroll = nullptr;
    QTimer* TimerUpdateFPS = nullptr;

    // Drag offset of the last mouse press (cursor minus window position).
    std::int32_t DragOffsetX = 0;
    std::int32_t DragOffsetY = 0;
    // Tick count of the last player poll.
    std::uint32_t LastPollTick = 0;

    // Sets the scroll bar's position as a program step does: the bar's change event
    // follows when the position changed.
    void SetScrollBarPosition(int position);
    // Pushes ScrollBar's range, page and visibility to the widget.
    void SyncScrollBarWidget();
    void SetScrollBarVisible(bool visible);
    // Whether the scroll bar is part of the layout (also before the window is shown).
    [[nodiscard]] bool ScrollBarShown() const { return !JvScrollBar1->isHidden(); }

    // Hooks the later parts of the window fill: the spectrum visualization's frame
    // update and its construction, and the timing editor's routings in mode 3.
    std::function<void()> OnVisualizationUpdate;
    std::function<void(int radius)> OnBuildVisualization;
    std::function<void()> OnEditEnter;
    std::function<void()> OnEditResize;
    std::function<void(double deltaTime, double newTime)> OnEditProgress;
    std::function<void()> OnEditFrameUpdate;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void BuildDisplayScene();
    void BuildEditScene();
    void AskAgent();
    // The status label is on screen and says no agent runs.
    [[nodiscard]] bool ShowsAgentNotRunning() const;
    void LayoutChildren();
    msg::MessageReply HandleMessage(const msg::Message& m);
    void OnScrollBarMoved(int value);
    // The window's own mouse press: resizing from the edges.
    bool StartEdgeResize(QMouseEvent* event);

    FormMainEnvironment env_;
    TPluginLog log_;
    std::unique_ptr<TSettings> settings_;
    std::unique_ptr<TMp3Tag> mp3Tag_;
    TLyricFileIndex lyricIndex_;
    TTextLyrics lyrics_;
    std::unique_ptr<TDisplayTextNoTimestamp> display_;
    std::unique_ptr<msg::Window> messageWindow_;
    std::unique_ptr<AgentLink> agent_;
    std::unique_ptr<ScopedUserMessageHandler> messageBoxes_;
    bool inSongChange_ = false;
    // The song the agent last answered "Done" for; cleared at every song change.
    std::string agentAnsweredFor_;

    std::uint8_t displayMode_ = kModeCreated;
    int visualizationRadius_ = 0;
    bool mouseGestures_ = false;
    bool shownOnce_ = false;
    bool closing_ = false;

    // The routings of the current mode.
    std::function<void()> onResize_;
    std::function<void()> onScrollChange_;
    std::function<void(QKeyEvent*)> onKeyDown_;
    std::function<void(QWheelEvent*)> onWheel_;
    std::function<void(QMouseEvent*)> onMouseMove_;
    std::function<void(QMouseEvent*)> onMouseDown_;
    std::function<void(QMouseEvent*)> onDoubleClick_;
};

}  // namespace zelvaro
