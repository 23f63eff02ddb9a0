/*
 * Paints the agent's pictures in code onto transparent pixmaps with QPainter. DrawRadarFrames
 * draws kRadarFrameCount frames of a dark green dial with two rings and cross hairs. In each frame
 * the beam and its fading trail are turned one step further; the frame's index sets nothing but
 * the beam's angle. DrawSearchIcon paints a magnifying glass on a pixmap the size of one radar
 * frame.
 */
#include "agent/window/agent_icons.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>

namespace zelvaro {

std::vector<QPixmap> DrawRadarFrames() {
    std::vector<QPixmap> frames;
    frames.reserve(kRadarFrameCount);
    // The dial sits half a pixel in from each edge (0.5 to 15.5 for 16 pixels), so the 1-pixel
    // outline stroked on its edge stays inside the pixmap.
    const QRectF dial(0.5, 0.5, kRadarFrameSize - 1.0, kRadarFrameSize - 1.0);
    const QPointF centre = dial.center();
    for (int i = 0; i < kRadarFrameCount; ++i) {
        QPixmap frame(kRadarFrameSize, kRadarFrameSize);
        frame.fill(Qt::transparent);
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 90, 0), 1.0));
        p.setBrush(QColor(0, 40, 0));
        p.drawEllipse(dial);
        p.drawEllipse(dial.adjusted(4, 4, -4, -4));
        p.drawLine(QPointF(centre.x(), dial.top()), QPointF(centre.x(), dial.bottom()));
        p.drawLine(QPointF(dial.left(), centre.y()), QPointF(dial.right(), centre.y()));

        // The beam turns clockwise from twelve o'clock, a sixteenth of a turn per
        // frame, with a fading trail behind it.
        const double beam = 90.0 - 360.0 * i / kRadarFrameCount;
        // The gradient runs counterclockwise from the beam, and the beam steps clockwise, so the
        // colour fading to clear over the first quarter turn trails behind it. For example, i = 4
        // gives 90 - 90 = 0 degrees, which is three o'clock in Qt's angles.
        QConicalGradient trail(centre, beam);
        trail.setColorAt(0.0, QColor(80, 255, 80, 230));
        trail.setColorAt(0.25, QColor(80, 255, 80, 0));
        trail.setColorAt(1.0, QColor(80, 255, 80, 0));
        QPainterPath disc;
        disc.addEllipse(dial);
        p.fillPath(disc, trail);
        p.setPen(QPen(QColor(170, 255, 170), 1.5));
        // setAngle keeps the ray's length of 7, just inside the dial's radius of 7.5, and turns it
        // to the beam.
        QLineF ray(centre, QPointF(centre.x() + 7.0, centre.y()));
        ray.setAngle(beam);
        p.drawLine(ray);
        p.end();
        frames.push_back(frame);
    }
    return frames;
}

// The lens is a 9-pixel circle in the top-left corner, and the handle is a thick round-capped line
// running from it toward the bottom-right corner.
QIcon DrawSearchIcon() {
    QPixmap image(kRadarFrameSize, kRadarFrameSize);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2.0));
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(QRectF(1.5, 1.5, 9.0, 9.0));
    p.setPen(QPen(QColor(90, 60, 20), 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.0, 10.0), QPointF(14.5, 14.5));
    p.end();
    return QIcon(image);
}

}  // namespace zelvaro
