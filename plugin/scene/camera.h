#pragma once
// A camera: an eye at the object's position looking at its target (or along its
// direction when it has none), with an orthogonal or perspective lens (see
// plugin/core/scene/camera_projection.h for what focal length and scene scale mean).

#include "plugin/core/scene/camera_projection.h"
#include "plugin/scene/scene_object.h"

namespace zelvaro::scene {

class Camera : public SceneObject {
public:
    explicit Camera(std::string name = {});

    [[nodiscard]] const CameraLens& Lens() const { return lens_; }
    [[nodiscard]] CameraStyle Style() const { return lens_.style; }
    void SetStyle(CameraStyle style);
    [[nodiscard]] float FocalLength() const { return lens_.focalLength; }
    void SetFocalLength(float focalLength);
    [[nodiscard]] float SceneScale() const { return lens_.sceneScale; }
    void SetSceneScale(float scale);
    [[nodiscard]] float DepthOfView() const { return lens_.depthOfView; }
    void SetDepthOfView(float depth);

    [[nodiscard]] SceneObject* Target() const { return target_.Get(); }
    void SetTarget(SceneObject* target);

    [[nodiscard]] Mat4 ViewMatrix() const;
    [[nodiscard]] Mat4 ProjectionFor(Viewport viewport) const;
    // Projection x view: scene space to clip space.
    [[nodiscard]] Mat4 ViewProjection(Viewport viewport) const;

    // Turns `object` about the camera's own axes as the viewer sees them: pitch about the
    // camera's right axis, turn about its up axis, roll about the axis pointing
    // from the scene to the camera.
    void RotateObject(SceneObject& object, float pitchDelta, float turnDelta,
                      float rollDelta) const;

private:
    CameraLens lens_;
    ObjectRef<SceneObject> target_;
};

}  // namespace zelvaro::scene
