#pragma once
// A field of axis-aligned cubes drawn as one batch: one vertex array for all of them,
// rewritten in place when a cube's height or colour changes, so that a field of over a
// thousand cubes costs a few draw calls and no allocation per frame. Each cube can be
// stretched along z about its centre and has a diffuse colour of its own; the ambient
// colour is the whole field's.
//
// The vertices are grouped by the side of the cube they belong to (all the cubes' tops,
// then all their bottoms, ...). Under a parallel projection every cube shows the same
// three sides, so the other three groups are not drawn at all: OpenGL would light and
// then cull them, half the vertex work of a frame. The three that are drawn then hold
// no back face, so they are drawn without culling, which software OpenGL does faster.

#include <cstddef>
#include <vector>

#include "plugin/core/scene/color.h"
#include "plugin/core/scene/scene_math.h"
#include "plugin/scene/scene_object.h"

namespace zelvaro::scene {

class CubeField : public SceneObject {
public:
    explicit CubeField(std::string name = {}) : SceneObject(std::move(name)) {}

    // Cubes of edge `edge` centred at `centres`, unstretched, diffuse grey.
    void Build(const std::vector<Vec3>& centres, float edge);
    [[nodiscard]] std::size_t CubeCount() const { return centres_.size(); }

    // Stretches cube k to `zScale` times its edge along z and colours it. The field
    // reports the change once, through Changed(), after a batch of these, and only if a
    // height or a colour really changed: a still spectrum costs no redraw.
    void SetCube(std::size_t k, float zScale, Color diffuse);
    void SetAmbient(Color ambient);
    void Changed();
    [[nodiscard]] float CubeZScale(std::size_t k) const { return zScales_[k]; }
    [[nodiscard]] Color CubeDiffuse(std::size_t k) const { return diffuse_[k]; }

    [[nodiscard]] Color Ambient() const { return ambient_; }
    [[nodiscard]] int VertexCount() const { return static_cast<int>(vertices_.size() / 3); }
    [[nodiscard]] int IndexCount() const { return static_cast<int>(indices_.size()); }
    // Draw every side and leave all culling to OpenGL (the picture must not change).
    void SetDrawAllSides(bool all) { drawAllSides_ = all; }

    void Draw(SceneRenderer& renderer) const override;

private:
    std::vector<Vec3> centres_;
    std::vector<float> zScales_;
    std::vector<Color> diffuse_;
    bool pendingChange_ = false;
    // The cube's own vertex z values (before stretching), the same for every cube.
    std::vector<float> unitZ_;
    std::vector<float> vertices_;
    std::vector<float> normals_;
    std::vector<float> colours_;
    // Four corners a face, two triangles a face: a third fewer vertices to light than
    // separate triangles. Side s of cube k is face s * CubeCount() + k.
    std::vector<unsigned> indices_;
    // The outward normal of each side.
    std::vector<Vec3> sideNormals_;
    bool drawAllSides_ = false;
    Color ambient_{0.2f, 0.2f, 0.2f, 1};
};

}  // namespace zelvaro::scene
