/*
 * Stores an arrow's shape and builds its mesh from it with BuildArrowLine.
 */
#include "plugin/scene/arrow_line.h"

namespace zelvaro::scene {

void ArrowLine::SetShape(const ArrowLineShape& shape) {
    shape_ = shape;
    MeshChanged();
}

Mesh ArrowLine::BuildMesh() const {
    return BuildArrowLine(shape_);
}

}  // namespace zelvaro::scene
