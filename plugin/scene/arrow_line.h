#pragma once
// An arrow along the local z axis, centred on its origin: a shaft (a cylinder, or a cone
// frustum when the radii differ) and a cone-shaped head at the +z end. The overall
// length includes the head; a head as long as the arrow leaves no shaft.

#include "plugin/scene/mesh_object.h"

namespace zelvaro::scene {

class ArrowLine : public MeshObject {
public:
    explicit ArrowLine(std::string name = {}) : MeshObject(std::move(name)) {}

    [[nodiscard]] const ArrowLineShape& Shape() const { return shape_; }
    void SetShape(const ArrowLineShape& shape);

protected:
    [[nodiscard]] Mesh BuildMesh() const override;

private:
    ArrowLineShape shape_;
};

}  // namespace zelvaro::scene
