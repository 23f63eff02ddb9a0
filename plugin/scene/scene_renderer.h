#pragma once
// Draws a camera's scene with fixed-function OpenGL into the bound framebuffer: solids
// lit by the scene's lights with depth testing, lines unlit, head-up-display texts as
// cached textures over whatever was drawn before them. Objects are drawn in tree order
// (parents first); hidden objects hide their children. The OpenGL context must be
// current for every call.

#include <cstdint>

#include "plugin/core/scene/color.h"
#include "plugin/core/scene/mesh_builder.h"
#include "plugin/scene/mesh_object.h"
#include "plugin/scene/text_texture_cache.h"

namespace zelvaro::scene {

class Camera;
class HudText;
class Scene;

class SceneRenderer {
public:
    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears to the background and draws the camera's scene; only the background without
    // a camera. `viewport` is in logical pixels, which HUD positions use;
    // `devicePixelRatio` scales it to the framebuffer.
    void Render(const Camera* camera, Viewport viewport, Color background,
                double devicePixelRatio = 1.0);
    // Frees the OpenGL objects (textures of drawn texts).
    void ReleaseResources();
    [[nodiscard]] std::size_t CachedTextCount() const { return texts_.Size(); }

    // --- for the objects' Draw
    void DrawMesh(const Mesh& mesh, const Material& material);
    // Triangles of closed solids by index, all of whose vertices lie in [first, last].
    struct IndexRange {
        const unsigned* indices = nullptr;
        int count = 0;
        unsigned first = 0;
        unsigned last = 0;
    };
    // Closed solids as indexed triangles with a diffuse colour per vertex (x, y, z /
    // nx, ny, nz / r, g, b, a per vertex) and one ambient colour, in one call; only the
    // vertices in the range are lit. Back faces are culled unless the caller knows there
    // are none among the triangles (`mayFaceBack` false): software OpenGL then takes a
    // shorter way through its pipeline.
    void DrawColouredMesh(const float* vertices, const float* normals, const float* colours,
                          IndexRange triangles, Color ambient, bool mayFaceBack = true);
    // Whether the object being drawn would have every face with this outward normal (in
    // its own space) culled (such faces need not be sent at all), or every one drawn.
    [[nodiscard]] Facing CertainFacing(Vec3 normal) const;
    void DrawLine(Vec3 from, Vec3 to, Color color);
    void DrawHudText(const HudText& text);

private:
    enum class Mode { None, Solid, Hud };
    void PrepareSolid();
    void PrepareHud();
    void SetupLights(const Scene& scene);

    TextTextureCache texts_;
    Mode mode_ = Mode::None;
    Viewport viewport_;
    Mat4 projection_;
    Mat4 view_;
    Mat4 model_;  // of the object being drawn
    bool modelLoaded_ = false;
    std::uint64_t frame_ = 0;
};

}  // namespace zelvaro::scene
