#pragma once
// Triangle meshes of the scene's solid shapes, built once per set of sizes and drawn
// from plain arrays. Every shape is centred on its local origin.

#include <vector>

#include "plugin/core/scene/pick_bounds.h"

namespace zelvaro::scene {

struct Mesh {
    std::vector<float> vertices;  // x, y, z per vertex; three vertices per triangle
    std::vector<float> normals;   // unit normal per vertex
    Box bounds;

    [[nodiscard]] int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
};

// Ring counts are kept within 3..256 so that a bad setting can neither break the shape
// nor exhaust memory.
inline constexpr int kMinSegments = 3;
inline constexpr int kMaxSegments = 256;

// A ring around the local z axis in the xy plane: `rings` segments around the ring,
// `sides` around its tube.
[[nodiscard]] Mesh BuildTorus(float majorRadius, float minorRadius, int rings, int sides);

// A box of the given width (x), height (y) and depth (z).
[[nodiscard]] Mesh BuildCube(float width, float height, float depth);

struct ArrowLineShape {
    float length = 1;  // overall, head included, from -length/2 to +length/2 along z
    float bottomRadius = 0.1f;
    float topRadius = 0.1f;
    float headLength = 0.5f;  // the head points to +z and ends at the tip
    float headRadius = 0.2f;
    int slices = 4;
    int stacks = 1;
};
[[nodiscard]] Mesh BuildArrowLine(const ArrowLineShape& shape);

}  // namespace zelvaro::scene
