#include "plugin/scene/cube_field.h"

#include "plugin/core/scene/mesh_builder.h"
#include "plugin/scene/scene_renderer.h"

namespace zelvaro::scene {

void CubeField::Build(const std::vector<Vec3>& centres, float edge) {
    // The box as triangles: per face (a, b, c) and (a, c, d). Its corners a, b, c, d are
    // vertices 0, 1, 2 and 5 of the face's six.
    const Mesh cube = BuildCube(edge, edge, edge);
    constexpr std::size_t kFaceCorners[4] = {0, 1, 2, 5};
    const std::size_t faces = static_cast<std::size_t>(cube.VertexCount()) / 6;
    const std::size_t perCube = faces * 4;
    std::vector<std::size_t> corner(perCube);
    for (std::size_t f = 0; f < faces; ++f) {
        for (std::size_t c = 0; c < 4; ++c) {
            corner[f * 4 + c] = f * 6 + kFaceCorners[c];
        }
    }
    centres_ = centres;
    // Values no cube starts with, so that the first SetCube writes every cube.
    zScales_.assign(centres.size(), -1.0f);
    diffuse_.assign(centres.size(), Color{-1, -1, -1, -1});
    unitZ_.resize(perCube);
    for (std::size_t v = 0; v < perCube; ++v) {
        unitZ_[v] = cube.vertices[corner[v] * 3 + 2];
    }
    vertices_.resize(centres.size() * perCube * 3);
    normals_.resize(vertices_.size());
    colours_.resize(centres.size() * perCube * 4);
    indices_.resize(centres.size() * faces * 6);
    for (std::size_t k = 0; k < centres.size(); ++k) {
        const Vec3 c = centres[k];
        for (std::size_t v = 0; v < perCube; ++v) {
            const std::size_t at = (k * perCube + v) * 3;
            const std::size_t from = corner[v] * 3;
            vertices_[at] = c.x + cube.vertices[from];
            vertices_[at + 1] = c.y + cube.vertices[from + 1];
            vertices_[at + 2] = c.z + cube.vertices[from + 2];
            normals_[at] = cube.normals[from];
            normals_[at + 1] = cube.normals[from + 1];
            normals_[at + 2] = cube.normals[from + 2];
        }
        for (std::size_t f = 0; f < faces; ++f) {
            const auto first = static_cast<unsigned>(k * perCube + f * 4);
            unsigned* out = &indices_[(k * faces + f) * 6];
            out[0] = first;
            out[1] = first + 1;
            out[2] = first + 2;
            out[3] = first;
            out[4] = first + 2;
            out[5] = first + 3;
        }
        SetCube(k, 1.0f, {0.8f, 0.8f, 0.8f, 1});
    }
    pendingChange_ = false;
    NotifyChange();
}

void CubeField::SetCube(std::size_t k, float zScale, Color diffuse) {
    if (k >= centres_.size() || (zScales_[k] == zScale && diffuse_[k] == diffuse)) {
        return;
    }
    zScales_[k] = zScale;
    diffuse_[k] = diffuse;
    pendingChange_ = true;
    const std::size_t perCube = unitZ_.size();
    const float centreZ = centres_[k].z;
    for (std::size_t v = 0; v < perCube; ++v) {
        const std::size_t vertex = k * perCube + v;
        vertices_[vertex * 3 + 2] = centreZ + unitZ_[v] * zScale;
        float* colour = &colours_[vertex * 4];
        colour[0] = diffuse.r;
        colour[1] = diffuse.g;
        colour[2] = diffuse.b;
        colour[3] = diffuse.a;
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
    renderer.DrawColouredMesh(vertices_.data(), normals_.data(), colours_.data(), indices_.data(),
                              IndexCount(), ambient_);
}

}  // namespace zelvaro::scene
