/*
 * Paints a black bar that is filled from the left in proportion to a 0..100 position with a
 * green-to-yellow gradient, and draws the stored caption centred over it.
 */
#include "agent/window/gradient_progress.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace zelvaro {

GradientProgress::GradientProgress(QWidget* parent) : QWidget(parent) {
    caption_ = PercentCaption(0);
    setMinimumHeight(16);
}

QString GradientProgress::PercentCaption(int percent) {
    return QString::asprintf("[%d%%]", percent);
}

void GradientProgress::SetProgress(int position, const QString& caption) {
    // Clamping keeps position_ within 0..100, which paintEvent relies on so the fill never goes
    // past the bar's width.
    position_ = std::clamp(position, 0, 100);
    caption_ = caption.isEmpty() ? PercentCaption(position_) : caption;
    update();
}

void GradientProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, Qt::black);
    // This is an integer share of the width. For example, 200 px at 37 % gives 200*37/100 = 74 px,
    // and a share below 1 px fills nothing.
    const int filled = r.width() * position_ / 100;
    if (filled > 0) {
        // The gradient runs from top to bottom, so the colour changes with height, not with
        // progress.
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0.0, QColor(0, 200, 0));
        fill.setColorAt(1.0, QColor(255, 255, 0));
        p.fillRect(QRect(r.left(), r.top(), filled, r.height()), fill);
    }
    // Pushed in: a dark copy one pixel up and left under the white text.
    p.setPen(QColor(0, 0, 0));
    p.drawText(r.translated(-1, -1), Qt::AlignCenter, caption_);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, caption_);
}

}  // namespace zelvaro
