#pragma once
// DisplayWindow, the display plug-in's one window (`TFormMain` in the design documents):
// a borderless, resizable window whose client area is the 3D view with the lyric lines,
// plus a scroll bar on the right. It owns every object of the plug-in and runs the song
// cycle once per frame: poll the player, look up a new song's lyrics, ask the agent when
// there are none, and show the agent's progress in the status label.
//
// Which file holds which part of the window:
//   display_window.cpp          lifecycle, the frame, the song cycle, modes, settings
//                               effects, the window's layout
//   display_window_input.cpp    every input binding: buttons, mouse, wheel, keys,
//                               gestures and the context menu; moving and sizing
//   control_buttons.*           the five ring buttons and their turning
//   (plugin/preferences/)       the preferences dialog the window shows
//   display_scene.*             the display scene's fixed objects and the fonts
//   display_text_no_timestamp.* the lyrics view (the lyrics mode): lines, separator,
//                               scrolling
//   edit_scene.*                the editing mode's view; the editing mode itself is the
//                               timing editor (plugin/editor/)
//   status_label.*              the status label and its hiding
//   agent_conversation.*        requests to the agent and its answers
//   cube_visualization.*        the field of cubes (its numbers: plugin/core/visualization)
//   frame_timer.h               the window's delays, on the song's clock
//   spectrum_source.*           the host's spectrum as the last Render left it
//   lyrics_scroll_bar.*         the scroll bar, repainted only when its thumb moves

#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugin/core/input/button_strip.h"
#include "plugin/core/input/mouse_gesture.h"
#include "plugin/core/log/plugin_log.h"
#include "plugin/core/lookup/lyric_file_index.h"
#include "plugin/core/lyrics/lyric_offsets.h"
#include "plugin/core/lyrics/lyrics_time.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/player/song_memory.h"
#include "plugin/core/settings/settings.h"
#include "plugin/core/tags/mp3_tag.h"
#include "plugin/core/visualization/visualization.h"
#include "plugin/display/agent_conversation.h"
#include "plugin/display/control_buttons.h"
#include "plugin/display/cube_visualization.h"
#include "plugin/display/display_mode.h"
#include "plugin/display/display_scene.h"
#include "plugin/display/display_text_no_timestamp.h"
#include "plugin/display/edit_scene.h"
#include "plugin/display/frame_timer.h"
#include "plugin/display/lyrics_scroll_bar.h"
#include "plugin/display/status_label.h"
#include "plugin/editor/timing_editor.h"
#include "plugin/preferences/preferences_dialog.h"
#include "plugin/scene/cadencer.h"
#include "plugin/scene/scene_viewer.h"
#include "shared/msg/message_layer.h"
#include "shared/platform/user_message.h"

namespace zelvaro {

// What the window needs from its surroundings; tests give their own.
struct DisplayEnvironment {
    // The song memory; it lives as long as the library, longer than any window.
    SongMemory* song = nullptr;
    // The player's "Plugins/" folder, ending with "/".
    std::string pluginsDirectory;
    // Posts the quit message that makes the host stop the module.
    std::function<void()> postQuit;
};

class DisplayWindow final : public QWidget,
                            public SettingsDisplay,
                            private LyricViewHost,
                            private TimingEditorHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DisplayWindow)

public:
    // The message-layer class of the window, as the agent knows it.
    static constexpr std::string_view kWindowClass = "TFormMain";

    explicit DisplayWindow(DisplayEnvironment environment);
    ~DisplayWindow() override;

    // The module's Render: one frame.
    void FrameTick();
    // True when the mode changed.
    bool SetDisplayMode(DisplayMode mode);
    [[nodiscard]] DisplayMode Mode() const { return mode_; }
    // The song-change step: the lyrics of the playing song, or the placeholder and a
    // request to the agent.
    void LoadSongLyrics();
    // Lays the current mode out now (as the deferred relayout does).
    void Relayout();
    void ToggleMaximized();
    // The frame-rate label in the top corner, updated every second while shown.
    void ShowFrameRate(bool shown);
    void ShowHelp();
    [[nodiscard]] std::string HelpFileName() const;

    void AddToLog(std::string_view where, std::string_view what) { log_.AddToLog(where, what); }
    // The editor's time texts; a bad text is logged to this window's log.
    [[nodiscard]] std::int32_t LyricsTimeFromString(std::string_view text) {
        return zelvaro::LyricsTimeFromString(text, log_.Sink());
    }
    [[nodiscard]] static std::string LyricsTimeToString(std::int32_t ms) {
        return zelvaro::LyricsTimeToString(ms);
    }

    // SettingsDisplay: the settings' effects on the display.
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

    // The owned parts other parts of the plug-in work with.
    [[nodiscard]] TSettings& Settings() { return *settings_; }
    [[nodiscard]] const TTextLyrics& Lyrics() const override { return lyrics_; }
    [[nodiscard]] PluginLog& Log() { return log_; }
    [[nodiscard]] msg::WindowHandle MessageWindowHandle() const;
    [[nodiscard]] const TDisplayTextNoTimestamp& LyricsView() const { return *lyricsView_; }
    [[nodiscard]] EditScene& EditView() { return *editScene_; }
    [[nodiscard]] scene::SceneViewer& Viewer() override { return *viewer_; }

    // What the window shows, for the other parts and for tests.
    [[nodiscard]] QString StatusText() const { return status_->Text(); }
    [[nodiscard]] bool StatusShown() const { return status_->Shown(); }
    [[nodiscard]] bool StatusHidePending() const { return status_->HidePending(); }
    [[nodiscard]] bool RequestPending() const { return agent_->RequestPending(); }
    [[nodiscard]] bool ScrollBarShown() const override { return !scrollBar_->isHidden(); }
    [[nodiscard]] bool RelayoutPending() const { return relayoutTimer_.IsActive(); }
    [[nodiscard]] bool AutoScrollPaused() const override { return allowScrollTimer_.IsActive(); }
    // Holds the lines where the user put them for a while (a manual scroll).
    void PauseAutoScroll() override { allowScrollTimer_.Start(); }
    // The field of cubes (there is always one once the window is created).
    [[nodiscard]] const TCubeVisualization& Visualization() const { return *visualization_; }
    [[nodiscard]] int VisualizationRadius() const { return visualization_->Radius(); }
    // The field's sensitivity: every spectrum value is multiplied by it (not saved).
    [[nodiscard]] float VisualizationGain() const { return visualization_->Gain(); }
    void SetVisualizationGain(float gain) { visualization_->SetGain(gain); }
    [[nodiscard]] const DisplayScene& Scene() const { return *displayScene_; }
    [[nodiscard]] const ControlButtons& Buttons() const { return *buttons_; }
    [[nodiscard]] QMenu& ContextMenu() { return *contextMenu_; }
    [[nodiscard]] bool FrameRateShown() const { return frameRateTimer_.IsActive(); }

    [[nodiscard]] TimingEditor& Editor() { return *editor_; }

    [[nodiscard]] PreferencesDialog& Preferences() { return *preferences_; }

    // The commands of the context menu and their keys. Edit Lyrics opens the timing
    // editor (nothing while it is open); Preferences shows the dialog, not modal.
    void ActionEdit();
    void ActionPreferences() { preferences_->ShowDialog(); }
    void ActionExit() { close(); }
    // Syncing by ear: the song's lyrics `deltaMs` later (negative: earlier), kept per song
    // in the offsets file and shown in the status label.
    void AdjustLyricOffset(std::int32_t deltaMs);
    [[nodiscard]] std::int32_t LyricOffsetMs() const { return lyricDelayMs_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void WheelNotch(bool down, Qt::KeyboardModifiers mods, Qt::MouseButtons buttons);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Steps of the window's life.
    void FormCreate();
    void FormShow();
    void FormClose();
    void StartAgent();

    [[nodiscard]] DisplayModeView& CurrentView();
    void RunFrameTimers();
    void LayoutChildren();
    // The display camera's scale for the current size.
    void FormResize();
    msg::MessageReply HandleMessage(const msg::Message& m);

    // Input: the current mode first, then the lyrics view, then the window itself.
    void BuildInput();
    void MouseMoved(QMouseEvent* event);
    void MousePressed(QMouseEvent* event);
    void MouseReleased(QMouseEvent* event);
    void MouseDoubleClicked(QMouseEvent* event);
    // The keys of the display itself (F, J, K, keypad + and -); false for the others.
    bool DisplayKey(QKeyEvent* event);
    // The window's keys; every key that reaches it is used up.
    void FormKeyDown(QKeyEvent* event);
    void RunStripButton(StripButton button);
    void RunGesture(const std::string& text);
    // The button under the mouse now, by its place in the window.
    [[nodiscard]] std::optional<StripButton> StripButtonUnderCursor() const;
    // The top right corner of the view, where the close mark shows.
    [[nodiscard]] bool InCloseCorner(QPointF viewPoint) const;
    // Turns the cube field as seen from the display camera.
    void TurnVisualization(float pitchDegrees, float turnDegrees);
    void ScaleVisualizationBy(float factor);
    // Resizing from the edges of the borderless window; true when it started.
    bool StartEdgeResize(QMouseEvent* event);

    // LyricViewHost
    [[nodiscard]] const TSettings& Settings() const override { return *settings_; }
    [[nodiscard]] std::int32_t SongPositionMs() override;
    [[nodiscard]] QSize WindowSize() const override { return size(); }
    [[nodiscard]] scene::Camera* DisplayCamera() override { return displayScene_->Camera(); }
    void TextSizeStepped(int points) override { settings_->SetTextSizeSlider(points); }
    void SeekPlayer(std::int32_t ms) override;
    void RelayoutSoon() override { relayoutTimer_.Start(); }
    void StepSceneClock() override { cadencer_.Progress(); }
    void SetScrollBarShown(bool shown) override;
    void ShowScrollState(const layout::ScrollBarState& state) override;
    void ArrangeAnchors() override;
    void ArrangeWindowParts() override;

    // TimingEditorHost
    [[nodiscard]] TTextLyrics& EditedLyrics() override { return lyrics_; }
    [[nodiscard]] const TSettings& EditorSettings() const override { return *settings_; }
    [[nodiscard]] SongMemory* EditorSong() override { return env_.song; }
    [[nodiscard]] LogFunction EditorLog() override { return log_.Sink(); }
    [[nodiscard]] int DisplayWidth() const override { return width(); }
    void ResizeDisplay() override { FormResize(); }
    void EditorClosed() override;
    [[nodiscard]] std::int32_t LyricDelayMs() const override { return lyricDelayMs_; }
    void StampsSaved() override;
    [[nodiscard]] LyricOffsets Offsets() const;

    DisplayEnvironment env_;
    PluginLog log_;
    ScopedUserMessageHandler messageBoxes_;

    // Widgets (owned by this window as their Qt parent).
    scene::SceneViewer* viewer_ = nullptr;
    LyricsScrollBar* scrollBar_ = nullptr;

    DisplayFonts fonts_;
    std::unique_ptr<DisplayScene> displayScene_;
    std::unique_ptr<EditScene> editScene_;
    std::unique_ptr<StatusLabel> status_;
    scene::Cadencer cadencer_;

    std::unique_ptr<TSettings> settings_;
    std::unique_ptr<TMp3Tag> mp3Tag_;
    LyricFileIndex lyricIndex_;
    TTextLyrics lyrics_;
    std::unique_ptr<TDisplayTextNoTimestamp> lyricsView_;
    // After the edit scene, so that it goes first.
    std::unique_ptr<TimingEditor> editor_;
    std::unique_ptr<msg::Window> messageWindow_;
    std::unique_ptr<AgentConversation> agent_;
    VisualizationClock visualizationClock_;
    std::unique_ptr<TCubeVisualization> visualization_;
    std::unique_ptr<ControlButtons> buttons_;
    QMenu* contextMenu_ = nullptr;
    // Owned by this window as its Qt parent.
    PreferencesDialog* preferences_ = nullptr;
    MouseGestureRecognizer gesture_;
    // The next right-button release opens no menu (the right button turned the wheel or
    // moved the cube field).
    bool suppressMenu_ = false;
    // The wheel's turn not yet used: less than a notch, in eighths of a degree.
    int wheelRest_ = 0;
    static constexpr int kWheelNotch = 120;
    // The view position of the last mouse event.
    QPointF lastMouse_;
    // How far above the window's bottom edge the cube field stands, in pixels.
    float visualizationHeight_ = 75;

    DisplayMode mode_ = DisplayMode::Created;
    FrameTimer relayoutTimer_{80};
    FrameTimer allowScrollTimer_{2000};
    FrameTimer frameRateTimer_{1000};
    std::uint32_t lastPollTick_ = 0;
    // The song's own sync offset: its lyrics show this much later than stamped.
    std::int32_t lyricDelayMs_ = 0;
    // Cursor minus window position at the last press: where the window is held.
    QPoint dragOffset_;
    bool mouseGestures_ = false;
    bool inSongChange_ = false;
    bool shownOnce_ = false;
    bool closing_ = false;
};

}  // namespace zelvaro
