/*
 * Draws many equal cubes as one coloured mesh laid out side by side: for each side of the box,
 * every cube has four vertices and six indices. Build fills all the buffers once. SetCube then
 * rewrites only one cube's z coordinates and colours, stretching it along z about its centre.
 * Changed reports the edits gathered since the last report as one notification. Draw makes one
 * call per side and skips any side whose normal certainly faces away.
 */
#include "plugin/scene/cube_field.h"

#include "plugin/core/scene/mesh_builder.h"
#include "plugin/scene/scene_renderer.h"

namespace zelvaro::scene {

void CubeField::Build(const std::vector<Vec3>& centres, float edge) {
    // The box as triangles: per face (a, b, c) and (a, c, d). Its corners a, b, c, d are
    // vertices 0, 1, 2 and 5 of the face's six.
    const Mesh cube = BuildCube(edge, edge, edge);
    constexpr std::size_t kFaceCorners[4] = {0, 1, 2, 5};
    // BuildCube gives six vertices per side, so this is the number of sides.
    const std::size_t sides = static_cast<std::size_t>(cube.VertexCount()) / 6;
    const std::size_t cubes = centres.size();
    centres_ = centres;
    // Values no cube starts with, so that the first SetCube writes every cube.
    zScales_.assign(cubes, -1.0f);
    diffuse_.assign(cubes, Color{-1, -1, -1, -1});
    // unitZ_ keeps each corner's unscaled z, so SetCube rescales from it and never compounds an
    // earlier scale.
    unitZ_.resize(sides * 4);
    sideNormals_.resize(sides);
    // Side s of cube k is face s * cubes + k, and its corner c is vertex face * 4 + c, with three
    // floats per vertex.
    vertices_.resize(sides * cubes * 4 * 3);
    normals_.resize(vertices_.size());
    colours_.resize(sides * cubes * 4 * 4);
    indices_.resize(sides * cubes * 6);
    for (std::size_t s = 0; s < sides; ++s) {
        const std::size_t first = s * 6;
        sideNormals_[s] = {cube.normals[first * 3], cube.normals[first * 3 + 1],
                           cube.normals[first * 3 + 2]};
        for (std::size_t c = 0; c < 4; ++c) {
            unitZ_[s * 4 + c] = cube.vertices[(first + kFaceCorners[c]) * 3 + 2];
        }
        for (std::size_t k = 0; k < cubes; ++k) {
            const std::size_t face = s * cubes + k;
            for (std::size_t c = 0; c < 4; ++c) {
                const std::size_t at = (face * 4 + c) * 3;
                const std::size_t from = (first + kFaceCorners[c]) * 3;
                vertices_[at] = centres[k].x + cube.vertices[from];
                vertices_[at + 1] = centres[k].y + cube.vertices[from + 1];
                vertices_[at + 2] = centres[k].z + cube.vertices[from + 2];
                normals_[at] = cube.normals[from];
                normals_[at + 1] = cube.normals[from + 1];
                normals_[at + 2] = cube.normals[from + 2];
            }
            // The two triangles are (a, a+1, a+2) and (a, a+2, a+3); for example, face 5 uses
            // vertices 20 to 23.
            const auto a = static_cast<unsigned>(face * 4);
            unsigned* out = &indices_[face * 6];
            out[0] = a;
            out[1] = a + 1;
            out[2] = a + 2;
            out[3] = a;
            out[4] = a + 2;
            out[5] = a + 3;
        }
    }
    for (std::size_t k = 0; k < cubes; ++k) {
        SetCube(k, 1.0f, {0.8f, 0.8f, 0.8f, 1});
    }
    // The SetCube calls above set pendingChange_, so it is cleared here and Build notifies exactly
    // once.
    pendingChange_ = false;
    NotifyChange();
}

void CubeField::SetCube(std::size_t k, float zScale, Color diffuse) {
    // An out-of-range k or an unchanged cube is a no-op and records no change.
    if (k >= centres_.size() || (zScales_[k] == zScale && diffuse_[k] == diffuse)) {
        return;
    }
    zScales_[k] = zScale;
    diffuse_[k] = diffuse;
    pendingChange_ = true;
    const std::size_t cubes = centres_.size();
    const float centreZ = centres_[k].z;
    for (std::size_t s = 0; s < sideNormals_.size(); ++s) {
        for (std::size_t c = 0; c < 4; ++c) {
            const std::size_t vertex = (s * cubes + k) * 4 + c;
            // Only z scales: with edge 1 and zScale 2, a corner at unit z 0.5 sits 1.0 above the
            // centre.
            vertices_[vertex * 3 + 2] = centreZ + unitZ_[s * 4 + c] * zScale;
            float* colour = &colours_[vertex * 4];
            colour[0] = diffuse.r;
            colour[1] = diffuse.g;
            colour[2] = diffuse.b;
            colour[3] = diffuse.a;
        }
    }
}

void CubeField::SetAmbient(Color ambient) {
    if (ambient == ambient_) {
        return;
    }
    ambient_ = ambient;
    pendingChange_ = true;
}

void CubeField::Changed() {
    if (pendingChange_) {
        pendingChange_ = false;
        NotifyChange();
    }
}

void CubeField::Draw(SceneRenderer& renderer) const {
    const std::size_t cubes = centres_.size();
    if (cubes == 0) {
        return;
    }
    for (std::size_t s = 0; s < sideNormals_.size(); ++s) {
        // When drawAllSides_ is set, the facing test is skipped.
        const Facing facing =
            drawAllSides_ ? Facing::Unknown : renderer.CertainFacing(sideNormals_[s]);
        if (facing == Facing::Back) {
            continue;
        }
        // Each side's vertices are contiguous: with 10 cubes, side 2 uses vertices 80 to 119 and
        // indices 120 to 179.
        const auto first = static_cast<unsigned>(s * cubes * 4);
        renderer.DrawColouredMesh(vertices_.data(), normals_.data(), colours_.data(),
                                  {indices_.data() + s * cubes * 6, static_cast<int>(cubes * 6),
                                   first, first + static_cast<unsigned>(cubes * 4) - 1},
                                  ambient_, facing != Facing::Front);
    }
}

}  // namespace zelvaro::scene
