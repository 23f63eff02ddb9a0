/*
 * Turns lens settings into a projection matrix: each unusable lens value falls back to a default,
 * the lens gives a half extent for the larger viewer side, and the viewport's aspect shares that
 * extent between the two axes.
 */
#include "plugin/core/scene/camera_projection.h"

#include <algorithm>
#include <cmath>

namespace zelvaro::scene {

namespace {
float Usable(float v, float fallback) {
    return std::isfinite(v) && v > 0 ? v : fallback;
}

struct Planes {
    float nearZ;
    float farZ;
};

// A far plane at or before the near plane is moved to twice the near distance, so the planes
// always keep a positive gap.
Planes ClipPlanes(const CameraLens& lens) {
    const float nearZ = Usable(lens.nearPlane, 0.1f);
    float farZ = Usable(lens.depthOfView, 100.0f);
    if (farZ <= nearZ) {
        farZ = nearZ * 2;
    }
    return {nearZ, farZ};
}
}  // namespace

float LensHalfExtent(const CameraLens& lens) {
    const float focal = Usable(lens.focalLength, 50.0f);
    if (lens.style == CameraStyle::Orthogonal) {
        return 50.0f / (focal * Usable(lens.sceneScale, 1.0f));
    }
    // 18 is half of 36 mm of film, so at distance 1 a focal length f sees 18 / f to each side;
    // focal length 50 gives 0.36.
    return 18.0f / focal;
}

Mat4 ProjectionMatrix(const CameraLens& lens, Viewport viewport) {
    const float w = static_cast<float>(std::max(viewport.width, 1));
    const float h = static_cast<float>(std::max(viewport.height, 1));
    const float larger = std::max(w, h);
    const float half = LensHalfExtent(lens);
    // Example: 800 x 600 pixels with half extent 0.36 gives hx 0.36 and hy 0.27.
    const float hx = half * w / larger;
    const float hy = half * h / larger;
    const Planes p = ClipPlanes(lens);
    if (lens.style == CameraStyle::Orthogonal) {
        return Orthographic(-hx, hx, -hy, hy, p.nearZ, p.farZ);
    }
    // Frustum takes its extents on the near plane, so the extents at distance 1 are scaled by
    // nearZ.
    return Frustum(-hx * p.nearZ, hx * p.nearZ, -hy * p.nearZ, hy * p.nearZ, p.nearZ, p.farZ);
}

float OrthogonalUnitsPerPixel(const CameraLens& lens, Viewport viewport) {
    const float larger = static_cast<float>(std::max({viewport.width, viewport.height, 1}));
    // The copy forces the orthogonal style, so a perspective lens still gets an answer; focal
    // length 50, scale 1 and a larger side of 488 give 2 / 488, that is 244 pixels per unit.
    CameraLens ortho = lens;
    ortho.style = CameraStyle::Orthogonal;
    return 2 * LensHalfExtent(ortho) / larger;
}

}  // namespace zelvaro::scene
