#pragma once
// Three lines through the local origin along x (red), y (green) and z (blue), each from
// -length to +length. Unlit; not hit by picking.

#include "plugin/scene/scene_object.h"

namespace zelvaro::scene {

class AxisLines : public SceneObject {
public:
    explicit AxisLines(std::string name = {}) : SceneObject(std::move(name)) {}

    [[nodiscard]] float AxisLength() const { return length_; }
    void SetAxisLength(float length);
    void Draw(SceneRenderer& renderer) const override;

    // Draws the three axes at the loaded model-view matrix; shared with SceneGroup.
    static void DrawAxes(SceneRenderer& renderer, float length);

private:
    float length_ = 1;
};

}  // namespace zelvaro::scene
