/*
 * Skips the repaint that a value change would bring when the thumb rectangle and the two end flags
 * match what the last paint drew.
 */
#include "plugin/display/lyrics_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace zelvaro {

void LyricsScrollBar::sliderChange(SliderChange change) {
    if (change == SliderValueChange && painted_ && *painted_ == CurrentLook()) {
        return;  // the thumb has not moved by a pixel
    }
    QScrollBar::sliderChange(change);
}

void LyricsScrollBar::paintEvent(QPaintEvent* event) {
    // Recorded before painting, so the next value change is compared against exactly what this
    // paint shows.
    painted_ = CurrentLook();
    QScrollBar::paintEvent(event);
}

LyricsScrollBar::Look LyricsScrollBar::CurrentLook() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        sliderPosition() == minimum(), sliderPosition() == maximum()};
}

}  // namespace zelvaro
