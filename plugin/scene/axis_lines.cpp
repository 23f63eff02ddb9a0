/*
 * Draws three opaque axis lines through the renderer, each from -length to +length. The instance
 * draw and the static helper share the same code.
 */
#include "plugin/scene/axis_lines.h"

#include "plugin/scene/scene_renderer.h"

namespace zelvaro::scene {

void AxisLines::SetAxisLength(float length) {
    length_ = length;
    NotifyChange();
}

void AxisLines::Draw(SceneRenderer& renderer) const {
    DrawAxes(renderer, length_);
}

void AxisLines::DrawAxes(SceneRenderer& renderer, float length) {
    // The colours are RGBA: x is red, y is green and z is blue.
    renderer.DrawLine({-length, 0, 0}, {length, 0, 0}, {1, 0, 0, 1});
    renderer.DrawLine({0, -length, 0}, {0, length, 0}, {0, 1, 0, 1});
    renderer.DrawLine({0, 0, -length}, {0, 0, length}, {0, 0, 1, 1});
}

}  // namespace zelvaro::scene
