#pragma once
// An invisible anchor that groups children (they move, turn, scale and hide with it) and
// can serve as a camera's target. Optionally shows its axes.

#include "plugin/scene/scene_object.h"

namespace zelvaro::scene {

class SceneGroup : public SceneObject {
public:
    explicit SceneGroup(std::string name = {}) : SceneObject(std::move(name)) {}

    [[nodiscard]] bool ShowAxes() const { return showAxes_; }
    void SetShowAxes(bool show);
    void Draw(SceneRenderer& renderer) const override;

private:
    bool showAxes_ = false;
};

}  // namespace zelvaro::scene
