/*
 * A group draws nothing of its own except its axes while ShowAxes is set, and setting the same
 * value again reports no change.
 */
#include "plugin/scene/scene_group.h"

#include "plugin/scene/axis_lines.h"

namespace zelvaro::scene {

void SceneGroup::SetShowAxes(bool show) {
    if (show == showAxes_) {
        return;
    }
    showAxes_ = show;
    NotifyChange();
}

void SceneGroup::Draw(SceneRenderer& renderer) const {
    if (showAxes_) {
        AxisLines::DrawAxes(renderer, 1);
    }
}

}  // namespace zelvaro::scene
