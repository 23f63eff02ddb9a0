/*
 * Shows the lyric lines as HUD texts in one container above a draggable separator, and scrolls
 * them, following the song when lines have timestamps. BuildLines makes one hidden grey text per
 * line and sets the scroll range; PlaceLines moves the lines by a scroll offset. Each frame,
 * DisplayProgress recolours the current line, follows the song and shows only the lines above the
 * separator. ArrangeDisplay fits everything to the window and decides whether the scroll bar is
 * needed. The input handlers pick scene objects to drag the separator, highlight hovered lines,
 * seek the player or scroll.
 */
#include "plugin/display/display_text_no_timestamp.h"

#include <algorithm>

#include "plugin/display/display_scene.h"

namespace zelvaro {

using layout::RoundHalfEven;
using scene::HudText;

TDisplayTextNoTimestamp::TDisplayTextNoTimestamp(LyricViewHost& host, scene::SceneObject& layer,
                                                 std::shared_ptr<scene::BitmapFont> lyricFont,
                                                 std::shared_ptr<scene::BitmapFont> separatorFont)
    : host_(host),
      lyricFont_(std::move(lyricFont)),
      container_(AddHudText(layer, "lyric lines", {}, lyricFont_, 200, 0)),
      separator_(AddHudText(layer, "separator", "___", separatorFont, 233, 180)) {
    container_->SetAlignment(scene::HudAlignment::Center);
    container_->SetLayout(scene::HudLayout::Top);
    container_->SetChildrenMoveAsOneBlock(true);
    separator_->SetAlignment(scene::HudAlignment::Center);
}

HudText* TDisplayTextNoTimestamp::Line(int index) const {
    // A negative index or one past the end gives null, so DisplayProgress can pass any stored
    // index unchecked.
    if (index < 0 || static_cast<std::size_t>(index) >= container_->Count()) {
        return nullptr;
    }
    return static_cast<HudText*>(container_->Child(static_cast<std::size_t>(index)));
}

const HudText& TDisplayTextNoTimestamp::LineText(std::size_t index) const {
    // Requires an index below the line count.
    return *Line(static_cast<int>(index));
}

bool TDisplayTextNoTimestamp::LineHighlighted(std::size_t index) const {
    // Highlighted means the blue component differs from the grey; red and green stay grey either
    // way.
    return LineText(index).ModulateColor().b != kLineGrey;
}

void TDisplayTextNoTimestamp::BuildLines() {
    SetScrollPosition(0);
    container_->DeleteChildren();
    const auto& lines = host_.Lyrics().Lines();
    const int fontSize = host_.FontSize();
    const float x = static_cast<float>(host_.WindowSize().width()) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* text = container_->AddNewChild<HudText>();
        text->SetText(QString::fromStdString(lines[i].Text));
        text->SetFont(lyricFont_);
        text->SetModulateColor({kLineGrey, kLineGrey, kLineGrey, 1.0f});
        text->SetVisible(false);
        text->SetAlignment(scene::HudAlignment::Center);
        text->SetPosition({x, static_cast<float>(fontSize * static_cast<double>(i) * 1.5 + 5), 0});
    }
    layout::SetRangeForLines(scroll_, fontSize, static_cast<int>(lines.size()));
    host_.ShowScrollState(scroll_);
}

void TDisplayTextNoTimestamp::PlaceLines(float offset) {
    const int fontSize = host_.FontSize();
    for (std::size_t i = 0; i < container_->Count(); ++i) {
        container_->Child(i)->SetY(
            static_cast<float>(layout::LineY(static_cast<int>(i), offset, fontSize)));
    }
}

void TDisplayTextNoTimestamp::SetScrollPosition(int position) {
    // SetPosition reports whether the position changed; an unchanged one leaves the bar and the
    // lines alone.
    if (scroll_.SetPosition(position)) {
        host_.ShowScrollState(scroll_);
        ScrollBarChanged();
    }
}

// The bar moved itself, so unlike SetScrollPosition its state is not sent back to it.
void TDisplayTextNoTimestamp::ScrollBarMoved(int position) {
    if (scroll_.SetPosition(position)) {
        ScrollBarChanged();
    }
}

void TDisplayTextNoTimestamp::ScrollBarChanged() {
    PlaceLines(static_cast<float>(scroll_.Position()));
    host_.StepSceneClock();
}

void TDisplayTextNoTimestamp::DisplayProgress() {
    const TTextLyrics& lyrics = host_.Lyrics();
    // Without timestamps no line is highlighted or followed; only visibility against the separator
    // is updated.
    if (lyrics.HasTimestamps) {
        currentIndex_ = lyrics.CurrentLineIndex(host_.SongPositionMs());
        // Colours are only set where they change: a frame that changes nothing visible
        // leaves the scene as it was, and nothing is drawn again.
        HudText* previous = Line(highlightedIndex_);
        HudText* current = Line(currentIndex_);
        // A line that stays current is not greyed first; only a different previous line loses its
        // highlight.
        if (previous && previous != current) {
            auto color = previous->ModulateColor();
            color.b = kLineGrey;
            previous->SetModulateColor(color);
        }
        highlightedIndex_ = currentIndex_;
        if (current) {
            auto color = current->ModulateColor();
            // With HighlightLine off, the current line stays grey but is still tracked, so
            // switching the setting on shows on the next frame.
            color.b = host_.Settings().HighlightLine ? kHighlightBlue : kLineGrey;
            current->SetModulateColor(color);
        }
        FollowSong();
    }
    const float separatorY = SeparatorY();
    for (std::size_t i = 0; i < container_->Count(); ++i) {
        scene::SceneObject* text = container_->Child(i);
        text->SetVisible(layout::LineVisible(text->Position().y, separatorY));
    }
}

void TDisplayTextNoTimestamp::FollowSong() {
    const TSettings& settings = host_.Settings();
    // Following stops while Scroll is off or auto scroll is paused, which ScrollStep does on every
    // wheel step.
    if (!settings.Scroll || host_.AutoScrollPaused()) {
        return;
    }
    layout::FollowInput in;
    in.lines = &host_.Lyrics().Lines();
    in.currentIndex = currentIndex_;
    in.fontSize = host_.FontSize();
    in.separatorY = SeparatorY();
    in.positionMs = host_.SongPositionMs();
    in.smooth = settings.ScrollSmooth;
    // The target is limited to the scroll range, and the bar gets it rounded half to even, while
    // the lines take the unrounded offset clamped at 0. Example: an offset of 12.5 puts the bar at
    // 12 and the lines at 12.5.
    const double offset = layout::LimitOffset(layout::FollowTarget(in), scroll_);
    SetScrollPosition(RoundHalfEven(offset));
    PlaceLines(static_cast<float>(std::max(offset, 0.0)));
}

void TDisplayTextNoTimestamp::ChangeTextSize(bool larger) {
    const int size = host_.FontSize();
    // The size steps by one within kMinFontSize..kMaxFontSize; rebuilding the lines also puts the
    // scroll back to the top.
    host_.SetFontSize(larger ? std::min(size + 1, kMaxFontSize) : std::max(size - 1, kMinFontSize));
    BuildLines();
    host_.RelayoutSoon();
    host_.TextSizeStepped(host_.FontSize());
}

void TDisplayTextNoTimestamp::ArrangeDisplay() {
    host_.ArrangeAnchors();
    const QSize window = host_.WindowSize();
    const float centreX = static_cast<float>(window.width()) / 2;
    for (std::size_t i = 0; i < container_->Count(); ++i) {
        container_->Child(i)->SetX(centreX);
    }
    // The separator keeps its distance from the bottom edge, so it moves with the window's height.
    separator_->SetPosition({centreX, static_cast<float>(window.height()) - separatorDistance_, 0});
    host_.StepSceneClock();

    const float separatorY = SeparatorY();
    // Example: a scroll maximum of 300 with the separator at y 350 means every line fits and the
    // bar goes; a maximum of 400 keeps the bar, with its page set to 350.
    if (static_cast<float>(scroll_.Maximum()) < separatorY) {
        if (host_.ScrollBarShown()) {
            host_.SetScrollBarShown(false);
            host_.RelayoutSoon();
        }
        // Every line fits, and without a bar none can be scrolled to: lines scrolled
        // away before would stay out of reach.
        SetScrollPosition(0);
    } else {
        if (!host_.ScrollBarShown()) {
            host_.SetScrollBarShown(true);
            host_.RelayoutSoon();
        }
        // A larger page lowers the bar's limit; the lines go where the bar now is.
        const int position = scroll_.Position();
        scroll_.SetPageSize(RoundHalfEven(separatorY));
        host_.ShowScrollState(scroll_);
        if (scroll_.Position() != position) {
            ScrollBarChanged();
        }
    }
    host_.ArrangeWindowParts();
}

bool TDisplayTextNoTimestamp::MouseDown(QMouseEvent* event) {
    // The object under the press is remembered for MouseMove; returning false leaves the event to
    // be handled further.
    pressed_ = host_.Viewer().PickAt(event->position().x(), event->position().y());
    return false;
}

bool TDisplayTextNoTimestamp::MouseMove(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || pressed_.Get() != separator_) {
        return false;
    }
    // The separator follows the mouse; its distance from the bottom is what is kept.
    const float y = static_cast<float>(event->position().y()) - 10;
    separatorDistance_ = static_cast<float>(host_.WindowSize().height()) - y;
    separator_->SetY(y);
    ArrangeDisplay();
    return true;
}

bool TDisplayTextNoTimestamp::HoverAt(double x, double y) {
    // Even the current timed line goes grey here; DisplayProgress sets its blue again on its next
    // frame.
    if (HudText* previous = hoverLine_.Get()) {
        auto color = previous->ModulateColor();
        color.b = kLineGrey;
        previous->SetModulateColor(color);
    }
    hoverLine_ = {};
    scene::SceneObject* hit = host_.Viewer().PickAt(x, y);
    if (hit != nullptr && hit->Parent() == container_) {
        auto* line = static_cast<HudText*>(hit);
        auto color = line->ModulateColor();
        color.b = kHighlightBlue;
        line->SetModulateColor(color);
        hoverLine_ = line;
    }
    // The result tells the caller whether the cursor is over the separator.
    return hit == separator_;
}

bool TDisplayTextNoTimestamp::DoubleClick(QMouseEvent* event) {
    const scene::SceneObject* hit =
        host_.Viewer().PickAt(event->position().x(), event->position().y());
    // A double click on any HUD object is consumed, but only a line of timed lyrics seeks the
    // player to that line's time.
    if (hit != nullptr && hit->IsHud()) {
        const TTextLyrics& lyrics = host_.Lyrics();
        if (lyrics.HasTimestamps && hit->Parent() == container_) {
            for (std::size_t i = 0; i < container_->Count(); ++i) {
                if (container_->Child(i) == hit && i < lyrics.Lines().size()) {
                    host_.SeekPlayer(lyrics.Lines()[i].TimeMs);
                }
            }
        }
        return true;
    }
    // A double click away from HUD objects toggles the window's maximized state.
    host_.ToggleMaximized();
    if (host_.Lyrics().HasTimestamps) {
        // Timed lyrics are rebuilt after the size change, which also resets the scroll to 0.
        BuildLines();
    }
    return true;
}

void TDisplayTextNoTimestamp::ScrollStep(bool down) {
    // Without a bar the wheel does nothing, yet WheelNotch still reports the notch as handled.
    if (!host_.ScrollBarShown()) {
        return;
    }
    // Pausing first keeps FollowSong from pulling the lines back on the next frame.
    host_.PauseAutoScroll();
    SetScrollPosition(WheelScrollPosition(scroll_, down));
    PlaceLines(static_cast<float>(scroll_.Position()));
}

bool TDisplayTextNoTimestamp::WheelNotch(bool down) {
    ScrollStep(down);
    return true;
}

}  // namespace zelvaro
