#pragma once
// A ring around the local z axis: major radius to the middle of the tube, minor radius
// of the tube, `rings` segments around the ring and `sides` around the tube.

#include "plugin/scene/mesh_object.h"

namespace zelvaro::scene {

class Torus : public MeshObject {
public:
    explicit Torus(std::string name = {}) : MeshObject(std::move(name)) {}

    [[nodiscard]] float MajorRadius() const { return major_; }
    [[nodiscard]] float MinorRadius() const { return minor_; }
    [[nodiscard]] int Rings() const { return rings_; }
    [[nodiscard]] int Sides() const { return sides_; }
    void SetShape(float majorRadius, float minorRadius, int rings, int sides);

protected:
    [[nodiscard]] Mesh BuildMesh() const override;

private:
    float major_ = 0.4f;
    float minor_ = 0.1f;
    int rings_ = 25;
    int sides_ = 15;
};

}  // namespace zelvaro::scene
