#include "plugin/scene/cube_field.h"

#include "plugin/core/scene/mesh_builder.h"
#include "plugin/scene/scene_renderer.h"

namespace zelvaro::scene {

void CubeField::Build(const std::vector<Vec3>& centres, float edge) {
    const Mesh cube = BuildCube(edge, edge, edge);
    const auto perCube = static_cast<std::size_t>(cube.VertexCount());
    centres_ = centres;
    unitZ_.resize(perCube);
    for (std::size_t v = 0; v < perCube; ++v) {
        unitZ_[v] = cube.vertices[v * 3 + 2];
    }
    vertices_.resize(centres.size() * perCube * 3);
    normals_.resize(vertices_.size());
    colours_.resize(centres.size() * perCube * 4);
    for (std::size_t k = 0; k < centres.size(); ++k) {
        const Vec3 c = centres[k];
        for (std::size_t v = 0; v < perCube; ++v) {
            const std::size_t at = (k * perCube + v) * 3;
            vertices_[at] = c.x + cube.vertices[v * 3];
            vertices_[at + 1] = c.y + cube.vertices[v * 3 + 1];
            vertices_[at + 2] = c.z + cube.vertices[v * 3 + 2];
            normals_[at] = cube.normals[v * 3];
            normals_[at + 1] = cube.normals[v * 3 + 1];
            normals_[at + 2] = cube.normals[v * 3 + 2];
        }
        SetCube(k, 1.0f, {0.8f, 0.8f, 0.8f, 1});
    }
    NotifyChange();
}

void CubeField::SetCube(std::size_t k, float zScale, Color diffuse) {
    if (k >= centres_.size()) {
        return;
    }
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

void CubeField::Draw(SceneRenderer& renderer) const {
    renderer.DrawColouredMesh(vertices_.data(), normals_.data(), colours_.data(), VertexCount(),
                              ambient_);
}

}  // namespace zelvaro::scene
