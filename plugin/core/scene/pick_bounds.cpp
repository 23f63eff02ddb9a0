#include "plugin/core/scene/pick_bounds.h"

#include <algorithm>

namespace zelvaro::scene {

std::optional<ScreenBounds> ProjectBox(const Mat4& viewProjection, const Box& box,
                                       Viewport viewport) {
    ScreenBounds b;
    double farthest = 0;
    for (int i = 0; i < 8; ++i) {
        const Vec3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                          (i & 4) ? box.max.z : box.min.z};
        const auto p = ProjectToWindow(viewProjection, corner, viewport);
        if (!p) {
            return std::nullopt;
        }
        if (i == 0) {
            b = {p->x, p->y, p->x, p->y, p->depth};
            farthest = p->depth;
            continue;
        }
        b.left = std::min(b.left, p->x);
        b.right = std::max(b.right, p->x);
        b.top = std::min(b.top, p->y);
        b.bottom = std::max(b.bottom, p->y);
        b.nearestDepth = std::min(b.nearestDepth, p->depth);
        farthest = std::max(farthest, p->depth);
    }
    if (farthest < 0 || b.nearestDepth > 1) {
        return std::nullopt;  // clipped away by the near or far plane
    }
    b.nearestDepth = std::max(b.nearestDepth, 0.0);
    return b;
}

void TopmostPick::OfferHud(std::size_t id) {
    top_ = id;
}

void TopmostPick::Offer3D(std::size_t id, double depth) {
    // Texts leave the depth buffer alone, so a 3D object drawn later covers them unless an
    // earlier 3D object is nearer (ties go to the later one, as with a less-or-equal test).
    if (!nearest3D_ || depth <= *nearest3D_) {
        top_ = id;
        nearest3D_ = depth;
    }
}

}  // namespace zelvaro::scene
