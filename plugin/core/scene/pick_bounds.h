#pragma once
// Picking by projected bounds: a 3D object counts as hit where the screen rectangle of
// its projected bounding box covers the pixel, at the depth of the box's nearest corner.
// `TopmostPick` then chooses among hits in drawing order the one the viewer shows on
// top: a head-up-display text covers everything drawn before it (texts ignore depth);
// a 3D object covers texts drawn before it and 3D objects farther away.

#include <cstddef>
#include <optional>

#include "plugin/core/scene/scene_math.h"

namespace zelvaro::scene {

struct Box {
    Vec3 min;
    Vec3 max;
};

struct ScreenBounds {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double nearestDepth = 0;  // window depth, 0 near .. 1 far

    [[nodiscard]] bool Contains(double x, double y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// The viewer rectangle covered by the box seen through `viewProjection` (projection x
// view x model); nothing when a corner lies behind the eye or the box lies wholly
// beyond the near or far plane.
[[nodiscard]] std::optional<ScreenBounds> ProjectBox(const Mat4& viewProjection, const Box& box,
                                                     Viewport viewport);

class TopmostPick {
public:
    // Offers the hit of the object with index `id` (in drawing order).
    void OfferHud(std::size_t id);
    void Offer3D(std::size_t id, double depth);
    [[nodiscard]] std::optional<std::size_t> Result() const { return top_; }

private:
    std::optional<std::size_t> top_;
    std::optional<double> nearest3D_;  // what the depth buffer holds at the pixel
};

}  // namespace zelvaro::scene
