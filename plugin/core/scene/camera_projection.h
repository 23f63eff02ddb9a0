#pragma once
// How a camera's lens settings become a projection.
//
// Orthogonal: the larger side of the viewer spans 2 x 50 / (focal length x scene scale)
// scene units whatever its size in pixels, the smaller side in proportion. So a window
// that keeps `scene scale x larger side` constant (the display window sets the scale to
// 488 / its larger side) shows scene objects at a constant size in pixels: 244 pixels
// per scene unit with focal length 50.
//
// Perspective: a 35 mm camera. The larger side of the viewer sees what 36 mm of film
// would behind a lens of the focal length in millimetres (50 gives 39.6 degrees).

#include "plugin/core/scene/scene_math.h"

namespace zelvaro::scene {

enum class CameraStyle { Orthogonal, Perspective };

struct CameraLens {
    CameraStyle style = CameraStyle::Perspective;
    float focalLength = 50;
    float sceneScale = 1;
    float depthOfView = 100;  // the far clipping distance
    float nearPlane = 0.1f;
};

// Half the extent of the larger viewer side at distance 1 (perspective) or in scene units
// (orthogonal). Unusable lens values (zero, negative, not finite) count as 50 and 1.
[[nodiscard]] float LensHalfExtent(const CameraLens& lens);

[[nodiscard]] Mat4 ProjectionMatrix(const CameraLens& lens, Viewport viewport);

// Scene units per viewer pixel of an orthogonal lens.
[[nodiscard]] float OrthogonalUnitsPerPixel(const CameraLens& lens, Viewport viewport);

}  // namespace zelvaro::scene
