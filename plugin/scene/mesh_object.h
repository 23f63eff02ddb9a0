#pragma once
// A solid 3D object drawn from a triangle mesh with a lit material. Subclasses say how
// their mesh is built; the mesh is rebuilt only after one of their sizes changes.

#include <optional>

#include "plugin/core/scene/color.h"
#include "plugin/core/scene/mesh_builder.h"
#include "plugin/scene/scene_object.h"

namespace zelvaro::scene {

// The front material: diffuse and ambient reflectance (a grey of 0.8 and 0.2 unless set).
struct Material {
    Color diffuse{0.8f, 0.8f, 0.8f, 1};
    Color ambient{0.2f, 0.2f, 0.2f, 1};
};

class MeshObject : public SceneObject {
public:
    using SceneObject::SceneObject;

    [[nodiscard]] const Material& GetMaterial() const { return material_; }
    [[nodiscard]] Color DiffuseColor() const { return material_.diffuse; }
    void SetDiffuseColor(Color c);
    [[nodiscard]] Color AmbientColor() const { return material_.ambient; }
    void SetAmbientColor(Color c);

    [[nodiscard]] const Mesh& GetMesh() const;
    [[nodiscard]] std::optional<Box> PickBounds() const override;
    void Draw(SceneRenderer& renderer) const override;

protected:
    [[nodiscard]] virtual Mesh BuildMesh() const = 0;
    // Subclasses call this when a size changes.
    void MeshChanged();

private:
    Material material_;
    mutable std::optional<Mesh> mesh_;
};

}  // namespace zelvaro::scene
