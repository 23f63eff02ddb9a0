#pragma once
// TDisplayTextNoTimestamp, the lyrics view: one HUD text per lyric line above a movable
// separator, tied to the window's scroll bar. Timed lyrics get a highlighted current
// line that is kept in the middle of the area above the separator; untimed lyrics stand
// still from the top until the user scrolls. It is the display window's lyrics mode.
//
// It owns its scene nodes (the line container and the separator) and the scroll state;
// everything else it needs from the window comes through LyricViewHost.

#include <QSize>
#include <cstdint>
#include <memory>

#include "plugin/core/input/wheel_scroll.h"
#include "plugin/core/layout/lyric_layout.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/settings/settings.h"
#include "plugin/display/display_mode.h"
#include "plugin/scene/bitmap_font.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/scene_viewer.h"

namespace zelvaro {

// What the lyrics view asks of the window that shows it.
class LyricViewHost {
public:
    [[nodiscard]] virtual const TTextLyrics& Lyrics() const = 0;
    [[nodiscard]] virtual const TSettings& Settings() const = 0;
    // The playback clock.
    [[nodiscard]] virtual std::int32_t SongPositionMs() = 0;
    [[nodiscard]] virtual QSize WindowSize() const = 0;
    [[nodiscard]] virtual scene::SceneViewer& Viewer() = 0;
    [[nodiscard]] virtual scene::Camera* DisplayCamera() = 0;
    // Jumps the player to `ms` in the song (a double click on a timed line).
    virtual void SeekPlayer(std::int32_t ms) = 0;
    // The lyric font's size in points, and setting it (with its effects on the scene).
    [[nodiscard]] virtual int FontSize() const = 0;
    virtual void SetFontSize(int points) = 0;
    // The text size changed by a step: the preferences' slider follows.
    virtual void TextSizeStepped(int points) = 0;

    // Automatic scrolling pauses for a while after the user scrolled by hand.
    [[nodiscard]] virtual bool AutoScrollPaused() const = 0;
    virtual void PauseAutoScroll() = 0;
    // Lays the window out again a moment from now.
    virtual void RelayoutSoon() = 0;
    // One step of the scene clock (skipped while a step runs).
    virtual void StepSceneClock() = 0;
    virtual void ToggleMaximized() = 0;

    // The scroll bar widget: whether it takes part in the layout, and showing the view's
    // scroll state on it (range and position).
    [[nodiscard]] virtual bool ScrollBarShown() const = 0;
    virtual void SetScrollBarShown(bool shown) = 0;
    virtual void ShowScrollState(const layout::ScrollBarState& state) = 0;

    // The window's own parts of the layout, before and after the lines: the scene
    // anchors and the close mark, then the status label and the camera's scale.
    virtual void ArrangeAnchors() = 0;
    virtual void ArrangeWindowParts() = 0;

protected:
    ~LyricViewHost() = default;
};

class TDisplayTextNoTimestamp final : public DisplayModeView {
public:
    // The grey of a line, and the blue of the highlighted one (grey minus blue: yellow).
    static constexpr float kLineGrey = 0.75f;
    static constexpr float kHighlightBlue = 0.0f;
    static constexpr int kMinFontSize = 14;
    static constexpr int kMaxFontSize = 30;
    static constexpr float kDefaultSeparatorDistance = 162;

    TDisplayTextNoTimestamp(LyricViewHost& host, scene::SceneObject& layer,
                            std::shared_ptr<scene::BitmapFont> lyricFont,
                            std::shared_ptr<scene::BitmapFont> separatorFont);
    TDisplayTextNoTimestamp(const TDisplayTextNoTimestamp&) = delete;
    TDisplayTextNoTimestamp& operator=(const TDisplayTextNoTimestamp&) = delete;

    // One line text per lyric line, from the top, and the scroll range for them.
    void BuildLines();
    void ChangeTextSize(bool larger);
    // The layout after a resize: anchors, lines, separator, scroll bar, window parts.
    void ArrangeDisplay();
    // The lines at the scroll bar's position.
    void ScrollBarChanged();
    // The scroll bar widget moved to `position` (by the user).
    void ScrollBarMoved(int position);
    // Highlights the current line and follows the song; once per scene-clock step.
    void DisplayProgress();

    // DisplayModeView
    [[nodiscard]] scene::Camera* Camera() override { return host_.DisplayCamera(); }
    void Resize() override { ArrangeDisplay(); }
    void Progress(double /*deltaTime*/, double /*newTime*/) override { DisplayProgress(); }
    void ScrollChanged() override { ScrollBarChanged(); }

    // The lyrics' part of the display's input; each returns true when the event is done
    // with (the window's own handling does not follow).
    // Remembers what was pressed (the separator can be dragged).
    bool MouseDown(QMouseEvent* event) override;
    // Drags the separator while it is held.
    bool MouseMove(QMouseEvent* event) override;
    // A timed line seeks to its time; other texts take no double click; anywhere else
    // the window toggles its maximised size.
    bool DoubleClick(QMouseEvent* event) override;
    // The wheel with nothing held scrolls the lines by hand.
    bool WheelNotch(bool down) override;
    // One wheel step of scrolling by hand (also Ctrl+Up and Ctrl+Down).
    void ScrollStep(bool down);
    // The mouse is over (x, y): the line under it shows yellow. True when it is over the
    // separator.
    bool HoverAt(double x, double y);

    // What is on screen, for the window and its tests.
    [[nodiscard]] std::int32_t CurrentIndex() const { return currentIndex_; }
    [[nodiscard]] std::size_t LineCount() const { return container_->Count(); }
    [[nodiscard]] const scene::HudText& LineText(std::size_t index) const;
    [[nodiscard]] bool LineHighlighted(std::size_t index) const;
    [[nodiscard]] const layout::ScrollBarState& ScrollState() const { return scroll_; }
    [[nodiscard]] const scene::HudText& Separator() const { return *separator_; }
    [[nodiscard]] float SeparatorY() const { return separator_->Position().y; }

    // The separator's distance in pixels from the window's bottom edge.
    [[nodiscard]] float SeparatorDistance() const { return separatorDistance_; }
    void SetSeparatorDistance(float pixels) { separatorDistance_ = pixels; }
    void SetSeparatorVisible(bool visible) { separator_->SetVisible(visible); }

private:
    [[nodiscard]] scene::HudText* Line(int index) const;
    void PlaceLines(float offset);
    void FollowSong();
    // Sets the scroll position as a program step does: the change handling follows when
    // the position changed.
    void SetScrollPosition(int position);

    LyricViewHost& host_;
    std::shared_ptr<scene::BitmapFont> lyricFont_;
    scene::HudText* container_;
    scene::HudText* separator_;
    layout::ScrollBarState scroll_;
    float separatorDistance_ = kDefaultSeparatorDistance;
    std::int32_t currentIndex_ = 0;
    std::int32_t highlightedIndex_ = 0;
    // The line under the mouse (shown yellow), and what the last press hit.
    scene::ObjectRef<scene::HudText> hoverLine_;
    scene::ObjectRef<scene::SceneObject> pressed_;
};

}  // namespace zelvaro
