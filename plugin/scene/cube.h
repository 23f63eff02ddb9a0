#pragma once
// A box centred on its origin: width along x, height along y, depth along z.

#include "plugin/scene/mesh_object.h"

namespace zelvaro::scene {

class Cube : public MeshObject {
public:
    explicit Cube(std::string name = {}) : MeshObject(std::move(name)) {}

    [[nodiscard]] float Width() const { return width_; }
    [[nodiscard]] float Height() const { return height_; }
    [[nodiscard]] float Depth() const { return depth_; }
    void SetSize(float width, float height, float depth);

protected:
    [[nodiscard]] Mesh BuildMesh() const override;

private:
    float width_ = 1;
    float height_ = 1;
    float depth_ = 1;
};

}  // namespace zelvaro::scene
