#include "plugin/display/display_text_no_timestamp.h"

#include <algorithm>
#include <cmath>

#include "plugin/core/layout/lyric_layout.h"
#include "plugin/display/form_main.h"

namespace zelvaro {

using layout::RoundHalfEven;
using scene::HudText;

float TDisplayTextNoTimestamp::SeparatorY() const {
    return form_.GLHUDTextNoTimestampSeperator->Position().y;
}

void TDisplayTextNoTimestamp::BuildLines() {
    HoverObject = {};
    form_.SetScrollBarPosition(0);

    HudText& container = *form_.GLHUDTextNoTimestampContainer;
    container.DeleteChildren();
    const auto& lines = form_.Lyrics().Lines();
    const int fontSize = form_.FontSize();
    const float x = static_cast<float>(form_.width()) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* text = container.AddNewChild<HudText>();
        text->SetText(QString::fromStdString(lines[i].Text));
        text->SetFont(form_.GLWindowsBitmapFontTextNoTimestamp);
        text->SetModulateColor({kLineGrey, kLineGrey, kLineGrey, 1.0f});
        text->SetVisible(false);
        text->SetAlignment(scene::HudAlignment::Center);
        text->SetPosition({x, static_cast<float>(fontSize * static_cast<double>(i) * 1.5 + 5), 0});
        text->SetTag(static_cast<int>(i));
    }
    layout::SetRangeForLines(form_.ScrollBar, fontSize, static_cast<int>(lines.size()));
    form_.SyncScrollBarWidget();
}

void TDisplayTextNoTimestamp::PlaceLines(float offset) {
    HudText& container = *form_.GLHUDTextNoTimestampContainer;
    const int fontSize = form_.FontSize();
    for (std::size_t i = 0; i < container.Count(); ++i) {
        scene::SceneObject* text = container.Child(i);
        text->SetY(static_cast<float>(layout::LineY(static_cast<int>(i), offset, fontSize)));
    }
}

void TDisplayTextNoTimestamp::ScrollBarChanged() {
    PlaceLines(static_cast<float>(form_.ScrollBar.Position()));
    form_.GLCadencer1.Progress();
}

void TDisplayTextNoTimestamp::DisplayProgress(double /*deltaTime*/, double /*newTime*/) {
    TTextLyrics& lyrics = form_.Lyrics();
    HudText& container = *form_.GLHUDTextNoTimestampContainer;
    const auto lineText = [&container](int index) -> HudText* {
        if (index < 0 || static_cast<std::size_t>(index) >= container.Count()) {
            return nullptr;
        }
        return static_cast<HudText*>(container.Child(static_cast<std::size_t>(index)));
    };
    if (lyrics.HasTimestamps) {
        CurrentIndex = lyrics.CurrentLineIndex(form_.Song().SongPositionMs());
        if (HudText* previous = lineText(HighlightedIndex)) {
            auto color = previous->ModulateColor();
            color.b = kLineGrey;
            previous->SetModulateColor(color);
        }
        HighlightedIndex = CurrentIndex;
        if (form_.Settings().HighlightLine) {
            if (HudText* current = lineText(CurrentIndex)) {
                auto color = current->ModulateColor();
                color.b = kHighlightBlue;
                current->SetModulateColor(color);
            }
        }
        FollowSong();
    }
    const float separatorY = SeparatorY();
    for (std::size_t i = 0; i < container.Count(); ++i) {
        scene::SceneObject* text = container.Child(i);
        text->SetVisible(layout::LineVisible(text->Position().y, separatorY));
    }
}

void TDisplayTextNoTimestamp::FollowSong() {
    if (!form_.Settings().Scroll || form_.TimerAllowScroll->isActive()) {
        return;
    }
    layout::FollowInput in;
    in.lines = &form_.Lyrics().Lines();
    in.currentIndex = CurrentIndex;
    in.fontSize = form_.FontSize();
    in.separatorY = SeparatorY();
    in.positionMs = form_.Song().SongPositionMs();
    in.smooth = form_.Settings().ScrollSmooth;
    const double offset = layout::LimitOffset(layout::FollowTarget(in), form_.ScrollBar);
    form_.SetScrollBarPosition(RoundHalfEven(offset));
    PlaceLines(static_cast<float>(std::max(offset, 0.0)));
}

void TDisplayTextNoTimestamp::ChangeTextSize(bool larger) {
    const int size = form_.FontSize();
    form_.SetFontSize(larger ? std::min(size + 1, kMaxFontSize) : std::max(size - 1, kMinFontSize));
    BuildLines();
    form_.TimerResizeEvent->start();
    form_.Settings().SetTextSizeSlider(form_.FontSize());
}

void TDisplayTextNoTimestamp::ArrangeDisplay() {
    scene::SceneViewer& viewer = *form_.GLSceneViewerMain;
    const int viewWidth = viewer.width();
    const int viewHeight = viewer.height();

    scene::SceneObject& vis = *form_.GLDummyCubeVisualization;
    if (const auto p =
            viewer.ScreenToWorld(viewWidth / 2, viewHeight - RoundHalfEven(vis.TagFloat()))) {
        vis.SetPosition({p->x, p->y, 0});
    }
    scene::SceneObject& buttons = *form_.GLDummyCubeButtons;
    if (const auto p = viewer.ScreenToWorld(18, viewHeight - 18)) {
        buttons.SetPosition({p->x, p->y, 10});
    }

    const float centreX = static_cast<float>(form_.width()) / 2;
    HudText& container = *form_.GLHUDTextNoTimestampContainer;
    for (std::size_t i = 0; i < container.Count(); ++i) {
        container.Child(i)->SetX(centreX);
    }
    HudText& separator = *form_.GLHUDTextNoTimestampSeperator;
    separator.SetPosition({centreX, static_cast<float>(form_.height()) - separator.TagFloat(), 0});
    form_.GLHUDTextNoTimestampExit->SetX(static_cast<float>(viewWidth - 8));

    form_.GLCadencer1.Progress();

    const float separatorY = SeparatorY();
    if (static_cast<float>(form_.ScrollBar.Maximum()) < separatorY) {
        if (form_.ScrollBarShown()) {
            form_.SetScrollBarVisible(false);
            form_.TimerResizeEvent->start();
        }
    } else {
        if (!form_.ScrollBarShown()) {
            form_.SetScrollBarVisible(true);
            form_.TimerResizeEvent->start();
        }
        form_.ScrollBar.SetPageSize(RoundHalfEven(separatorY));
        form_.SyncScrollBarWidget();
    }
    form_.GLHUDTextNoTimestampDownloading->SetY(static_cast<float>(form_.height() - 55));
    form_.FormResize();
}

void TDisplayTextNoTimestamp::MouseMove(QMouseEvent* event) {
    MouseX = static_cast<std::int32_t>(event->position().x());
    MouseY = static_cast<std::int32_t>(event->position().y());
    HoverObject = form_.GLSceneViewerMain->PickAt(MouseX, MouseY);
    if ((event->buttons() & Qt::LeftButton) && !form_.isMaximized()) {
        const QPoint global = event->globalPosition().toPoint();
        form_.move(global.x() - form_.DragOffsetX, global.y() - form_.DragOffsetY);
    }
}

void TDisplayTextNoTimestamp::MouseDown(QMouseEvent* event) {
    MouseX = static_cast<std::int32_t>(event->position().x());
    MouseY = static_cast<std::int32_t>(event->position().y());
    PressedObject = form_.GLSceneViewerMain->PickAt(MouseX, MouseY);
    const QPoint global = event->globalPosition().toPoint();
    form_.DragOffsetX = global.x() - form_.x();
    form_.DragOffsetY = global.y() - form_.y();
}

void TDisplayTextNoTimestamp::DoubleClick(QMouseEvent* event) {
    scene::SceneObject* hit =
        form_.GLSceneViewerMain->PickAt(event->position().x(), event->position().y());
    if (hit == form_.GLHUDTextNoTimestampExit || hit == form_.GLHUDTextNoTimestampDownloading ||
        hit == form_.GLHUDTextNoTimestampSeperator) {
        return;
    }
    form_.ToggleMaximized();
    if (form_.Lyrics().HasTimestamps) {
        BuildLines();
    }
}

void TDisplayTextNoTimestamp::MouseWheel(QWheelEvent* event) {
    if (event->modifiers() != Qt::NoModifier || event->buttons() != Qt::NoButton ||
        !form_.ScrollBarShown()) {
        return;
    }
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        return;
    }
    form_.TimerAllowScroll->stop();
    form_.TimerAllowScroll->start();
    layout::ScrollBarState& bar = form_.ScrollBar;
    const int position = steps < 0
                             ? std::min(bar.Position() + 20, bar.Maximum() - bar.PageSize() + 1)
                             : bar.Position() - 20;
    form_.SetScrollBarPosition(position);
    PlaceLines(static_cast<float>(bar.Position()));
    event->accept();
}

void TDisplayTextNoTimestamp::KeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && form_.isMaximized()) {
        form_.ToggleMaximized();
    }
    event->accept();
}

}  // namespace zelvaro
