/*
 * Stores the box's three extents and builds its mesh from them with BuildCube.
 */
#include "plugin/scene/cube.h"

namespace zelvaro::scene {

void Cube::SetSize(float width, float height, float depth) {
    width_ = width;
    height_ = height;
    depth_ = depth;
    MeshChanged();
}

Mesh Cube::BuildMesh() const {
    return BuildCube(width_, height_, depth_);
}

}  // namespace zelvaro::scene
