/*
 * Caches a subclass's mesh: GetMesh builds it through BuildMesh on first use and keeps it until
 * MeshChanged drops it, so drawing and picking share one build. The material setters report only
 * real changes.
 */
#include "plugin/scene/mesh_object.h"

#include "plugin/scene/scene_renderer.h"

namespace zelvaro::scene {

void MeshObject::SetDiffuseColor(Color c) {
    if (c == material_.diffuse) {
        return;
    }
    material_.diffuse = c;
    NotifyChange();
}

void MeshObject::SetAmbientColor(Color c) {
    if (c == material_.ambient) {
        return;
    }
    material_.ambient = c;
    NotifyChange();
}

const Mesh& MeshObject::GetMesh() const {
    if (!mesh_) {
        mesh_ = BuildMesh();
    }
    return *mesh_;
}

std::optional<Box> MeshObject::PickBounds() const {
    const Mesh& m = GetMesh();
    // An empty mesh gives no pick bounds at all, rather than a degenerate box.
    if (m.vertices.empty()) {
        return std::nullopt;
    }
    return m.bounds;
}

void MeshObject::Draw(SceneRenderer& renderer) const {
    renderer.DrawMesh(GetMesh(), material_);
}

void MeshObject::MeshChanged() {
    mesh_.reset();
    NotifyChange();
}

}  // namespace zelvaro::scene
