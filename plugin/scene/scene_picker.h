#pragma once
// Which object a viewer shows at a pixel: head-up-display texts by the rectangle they
// are drawn in, solids by the screen rectangle of their projected bounds, the topmost
// in drawing order and depth (plugin/core/scene/pick_bounds.h). Hidden objects and those
// under hidden parents are never hit; groups, lights, cameras and lines never either.

#include "plugin/core/scene/scene_math.h"

namespace zelvaro::scene {

class Camera;
class SceneObject;

// (x, y) in viewer pixels from the top-left corner. Nothing without a scene or hit.
[[nodiscard]] SceneObject* PickObjectAt(const Camera& camera, Viewport viewport, double x,
                                        double y);

}  // namespace zelvaro::scene
