/*
 * Walks the shown objects of the camera's scene in drawing order, numbering each visit from 1,
 * offers every hit to a TopmostPick by that number, and keeps the object whose number the pick
 * reports after each offer.
 */
#include "plugin/scene/scene_picker.h"

#include "plugin/core/scene/pick_bounds.h"
#include "plugin/scene/camera.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/scene.h"

namespace zelvaro::scene {

SceneObject* PickObjectAt(const Camera& camera, Viewport viewport, double x, double y) {
    Scene* scene = camera.OwnerScene();
    if (!scene || viewport.width <= 0 || viewport.height <= 0) {
        return nullptr;
    }
    const Mat4 viewProjection = camera.ViewProjection(viewport);
    TopmostPick pick;
    const SceneObject* top = nullptr;
    std::size_t id = 0;
    VisitShown(scene->Root(), Mat4{}, [&](const SceneObject& object, const Mat4& absolute) {
        ++id;
        if (object.IsHud()) {
            if (static_cast<const HudText&>(object).DrawnRect().Contains(x, y)) {
                pick.OfferHud(id);
            }
        } else if (const auto bounds = object.PickBounds()) {
            const auto screen = ProjectBox(viewProjection * absolute, *bounds, viewport);
            if (screen && screen->Contains(x, y)) {
                pick.Offer3D(id, screen->nearestDepth);
            }
        }
        // Checked after every visit, so top follows the pick's current winner: a later object that
        // hits but loses leaves the earlier one in place.
        if (pick.Result() == id) {
            top = &object;
        }
    });
    // The tree hands out const objects while it is walked; the caller owns the scene.
    return const_cast<SceneObject*>(top);
}

}  // namespace zelvaro::scene
