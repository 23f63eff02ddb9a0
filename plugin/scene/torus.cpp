/*
 * SetShape stores a torus's four shape values and reports the mesh changed; BuildMesh hands them
 * to BuildTorus.
 */
#include "plugin/scene/torus.h"

namespace zelvaro::scene {

void Torus::SetShape(float majorRadius, float minorRadius, int rings, int sides) {
    major_ = majorRadius;
    minor_ = minorRadius;
    rings_ = rings;
    sides_ = sides;
    MeshChanged();
}

Mesh Torus::BuildMesh() const {
    return BuildTorus(major_, minor_, rings_, sides_);
}

}  // namespace zelvaro::scene
