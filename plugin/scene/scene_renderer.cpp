/*
 * Draws a frame by clearing, switching on up to eight lights, then walking the shown objects in
 * tree order and letting each one's Draw call back into DrawMesh, DrawColouredMesh, DrawLine or
 * DrawHudText. Those calls switch OpenGL between a solid mode and a HUD mode only when the mode
 * changes, tracked in mode_, so a run of objects of one kind sets projection and depth state once.
 * Each object's absolute matrix is stored in model_ and loaded into the model-view only when a
 * solid is first drawn for it. Text textures come from texts_, tagged with the frame number.
 */
#include "plugin/scene/scene_renderer.h"

#include <QtGui/qopengl.h>
#include <algorithm>
#include <cmath>

#include "plugin/scene/camera.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/light_source.h"
#include "plugin/scene/scene.h"

namespace zelvaro::scene {

namespace {

// Fixed-function OpenGL guarantees at least eight light units; shining lights past the eighth in
// tree order give no light.
constexpr int kMaxLights = 8;

void SetColor(GLenum face, GLenum what, Color c) {
    const GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glMaterialfv(face, what, v);
}

void SetLight(GLenum light, GLenum what, Color c) {
    const GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glLightfv(light, what, v);
}

// Non-finite values become 0 and others are limited to [0, 1], e.g. 1.5 gives 1 and -0.2 gives 0.
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

void SceneRenderer::Render(const Camera* camera, Viewport viewport, Color background,
                           double devicePixelRatio) {
    ++frame_;
    viewport_ = viewport;
    // A zero, negative or non-finite ratio counts as 1; e.g. an 800 x 600 viewport at 1.5 sets a
    // 1200 x 900 framebuffer viewport.
    const double ratio =
        std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    glViewport(0, 0, static_cast<GLsizei>(std::lround(viewport.width * ratio)),
               static_cast<GLsizei>(std::lround(viewport.height * ratio)));
    // glClear honours the depth write mask, so writes are switched on to be sure the depth buffer
    // is reset to 1.
    glDepthMask(GL_TRUE);
    glClearColor(Clamp01(background.r), Clamp01(background.g), Clamp01(background.b),
                 Clamp01(background.a));
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The clear comes before this test, so without a camera, scene or area the viewer still shows
    // the background.
    Scene* scene = camera ? camera->OwnerScene() : nullptr;
    if (!scene || viewport.width <= 0 || viewport.height <= 0) {
        return;
    }
    projection_ = camera->ProjectionFor(viewport);
    view_ = camera->ViewMatrix();
    // Forces the first PrepareSolid or PrepareHud of the frame to set its projection and state,
    // whatever the last frame left.
    mode_ = Mode::None;

    glDisable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);  // objects may be scaled
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    SetupLights(*scene);

    // modelLoaded_ is reset per object, so the first solid an object draws loads its own matrix
    // while HUD objects never touch it.
    VisitShown(scene->Root(), Mat4{}, [this](const SceneObject& object, const Mat4& absolute) {
        model_ = absolute;
        modelLoaded_ = false;
        object.Draw(*this);
    });

    // Leave the state as Qt's own painting expects it.
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Not reached on the early return above, when no object was drawn.
    texts_.EndFrame(frame_);
}

void SceneRenderer::SetupLights(const Scene& scene) {
    // Every unit is switched off first, so a light hidden or removed since the last frame stops
    // shining.
    for (int i = 0; i < kMaxLights; ++i) {
        glDisable(GL_LIGHT0 + i);
    }
    int used = 0;
    glMatrixMode(GL_MODELVIEW);
    VisitShown(scene.Root(), Mat4{}, [&](const SceneObject& object, const Mat4& absolute) {
        const auto* light = dynamic_cast<const LightSource*>(&object);
        if (!light || !light->Shining() || used >= kMaxLights) {
            return;
        }
        const GLenum id = GL_LIGHT0 + used++;
        // OpenGL transforms a light's position and spot direction by the model-view current when
        // they are set, so this places the light at its object's origin, pointing along its local
        // z axis, in eye space.
        glLoadMatrixf((view_ * absolute).Data());
        const GLfloat position[4] = {0, 0, 0, 1};
        const GLfloat direction[3] = {0, 0, 1};
        glLightfv(id, GL_POSITION, position);
        glLightfv(id, GL_SPOT_DIRECTION, direction);
        glLightf(id, GL_SPOT_CUTOFF, light->SpotCutOff());
        glLightf(id, GL_CONSTANT_ATTENUATION, light->ConstantAttenuation());
        // With linear and quadratic terms at zero the light does not fade with distance.
        glLightf(id, GL_LINEAR_ATTENUATION, 0);
        glLightf(id, GL_QUADRATIC_ATTENUATION, 0);
        SetLight(id, GL_DIFFUSE, light->Diffuse());
        SetLight(id, GL_AMBIENT, light->Ambient());
        SetLight(id, GL_SPECULAR, light->Specular());
        glEnable(id);
    });
}

void SceneRenderer::PrepareSolid() {
    // Projection and depth state are reloaded only when coming from HUD mode or the frame's start.
    if (mode_ != Mode::Solid) {
        mode_ = Mode::Solid;
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(projection_.Data());
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        // HUD mode loaded an identity model-view, so the object's matrix must be loaded again.
        modelLoaded_ = false;
    }
    if (!modelLoaded_) {
        glLoadMatrixf((view_ * model_).Data());
        modelLoaded_ = true;
    }
}

void SceneRenderer::PrepareHud() {
    if (mode_ == Mode::Hud) {
        return;
    }
    mode_ = Mode::Hud;
    glMatrixMode(GL_PROJECTION);
    // Top 0 and bottom height make y grow downwards, so (0, 0) is the top-left pixel, as in the
    // texts' drawn rectangles.
    glLoadMatrixf(Orthographic(0, static_cast<float>(viewport_.width),
                               static_cast<float>(viewport_.height), 0, -1, 1)
                      .Data());
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    modelLoaded_ = false;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    // The texture is multiplied by the colour set in DrawHudText, which tints and fades the text.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void SceneRenderer::DrawMesh(const Mesh& mesh, const Material& material) {
    if (mesh.vertices.empty()) {
        return;
    }
    PrepareSolid();
    glEnable(GL_LIGHTING);
    // Blending is switched on for this mesh alone and off again after it, since PrepareSolid turns
    // it off only on a mode change.
    const bool translucent = material.diffuse.a < 1;
    if (translucent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    SetColor(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient);
    SetColor(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse);
    // With no specular or emission, meshes show only their ambient and diffuse colours.
    SetColor(GL_FRONT_AND_BACK, GL_SPECULAR, {0, 0, 0, 1});
    SetColor(GL_FRONT_AND_BACK, GL_EMISSION, {0, 0, 0, 1});
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.vertices.data());
    glNormalPointer(GL_FLOAT, 0, mesh.normals.data());
    glDrawArrays(GL_TRIANGLES, 0, mesh.VertexCount());
    if (translucent) {
        glDisable(GL_BLEND);
    }
}

Facing SceneRenderer::CertainFacing(Vec3 normal) const {
    // Uses the stored matrix of the object being drawn, so it works before anything of that object
    // is loaded into OpenGL.
    return scene::CertainFacing(projection_, view_ * model_, normal);
}

void SceneRenderer::DrawColouredMesh(const float* vertices, const float* normals,
                                     const float* colours, IndexRange triangles, Color ambient,
                                     bool mayFaceBack) {
    // An empty or inverted range draws nothing and leaves the OpenGL state as it was.
    if (triangles.count <= 0 || triangles.last < triangles.first) {
        return;
    }
    PrepareSolid();
    glEnable(GL_LIGHTING);
    SetColor(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    SetColor(GL_FRONT_AND_BACK, GL_SPECULAR, {0, 0, 0, 1});
    SetColor(GL_FRONT_AND_BACK, GL_EMISSION, {0, 0, 0, 1});
    // The colour array stands for the diffuse reflectance, vertex by vertex.
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices);
    glNormalPointer(GL_FLOAT, 0, normals);
    glColorPointer(4, GL_FLOAT, 0, colours);
    // Closed boxes: only their outside is seen. That also keeps a box flattened to
    // nothing showing its lit top rather than its dark bottom in the same place.
    if (mayFaceBack) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    }
    glDrawRangeElements(GL_TRIANGLES, triangles.first, triangles.last, triangles.count,
                        GL_UNSIGNED_INT, triangles.indices);
    // Culling, the colour array and colour material go back off, so a later DrawMesh shows its
    // material's diffuse colour rather than the last vertex colour.
    glDisable(GL_CULL_FACE);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisable(GL_COLOR_MATERIAL);
}

void SceneRenderer::DrawLine(Vec3 from, Vec3 to, Color color) {
    PrepareSolid();
    // Lines are unlit and take their colour directly; the next mesh switches lighting back on.
    glDisable(GL_LIGHTING);
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_LINES);
    glVertex3f(from.x, from.y, from.z);
    glVertex3f(to.x, to.y, to.z);
    glEnd();
}

void SceneRenderer::DrawHudText(const HudText& text) {
    const Color c = text.ModulateColor();
    // Written this way so a NaN alpha is skipped too.
    if (!(c.a > 0)) {
        return;
    }
    const PixelRect rect = text.DrawnRect();
    // The texture reaches kPad beyond the drawn rectangle on each side, so the test widens the
    // rectangle by that much.
    if (rect.IsEmpty() || rect.Right() + TextTextureCache::kPad < 0 ||
        rect.left - TextTextureCache::kPad > viewport_.width ||
        rect.Bottom() + TextTextureCache::kPad < 0 ||
        rect.top - TextTextureCache::kPad > viewport_.height) {
        return;  // wholly outside the viewer: not even worth a texture
    }
    PrepareHud();
    const TextTextureCache::Entry* e = texts_.Get(text, frame_);
    if (!e) {
        return;
    }
    glColor4f(Clamp01(c.r), Clamp01(c.g), Clamp01(c.b), Clamp01(c.a));
    glBindTexture(GL_TEXTURE_2D, e->texture);
    // The texture's top-left pixel lies kPad above and left of the rectangle; sx and sy turn
    // texture pixels into texture coordinates, e.g. ink.right 32 in a 64-wide texture gives 0.5.
    const float x0 = static_cast<float>(rect.left - TextTextureCache::kPad);
    const float y0 = static_cast<float>(rect.top - TextTextureCache::kPad);
    const float sx = 1.0f / static_cast<float>(e->width);
    const float sy = 1.0f / static_cast<float>(e->height);
    glBegin(GL_QUADS);
    // Only the inked rectangles are sent, not the whole texture.
    for (const auto& ink : e->ink) {
        const auto l = static_cast<float>(ink.left);
        const auto t = static_cast<float>(ink.top);
        const auto r = static_cast<float>(ink.right);
        const auto b = static_cast<float>(ink.bottom);
        glTexCoord2f(l * sx, t * sy);
        glVertex2f(x0 + l, y0 + t);
        glTexCoord2f(r * sx, t * sy);
        glVertex2f(x0 + r, y0 + t);
        glTexCoord2f(r * sx, b * sy);
        glVertex2f(x0 + r, y0 + b);
        glTexCoord2f(l * sx, b * sy);
        glVertex2f(x0 + l, y0 + b);
    }
    glEnd();
}

void SceneRenderer::ReleaseResources() {
    // Needs the OpenGL context that made the textures to be current.
    texts_.ReleaseAll();
}

}  // namespace zelvaro::scene
