/*
 * Keeps a camera's lens and optional target, and each setter notifies a change. It derives the
 * view and projection matrices from them, taking the eye and up vector from the absolute matrix.
 * RotateObject maps the camera's axes into an object's parent space so that it can turn the
 * object.
 */
#include "plugin/scene/camera.h"

namespace zelvaro::scene {

Camera::Camera(std::string name) : SceneObject(std::move(name)) {
    SetDirection({0, 0, -1});
}

void Camera::SetStyle(CameraStyle style) {
    lens_.style = style;
    NotifyChange();
}

void Camera::SetFocalLength(float focalLength) {
    lens_.focalLength = focalLength;
    NotifyChange();
}

void Camera::SetSceneScale(float scale) {
    lens_.sceneScale = scale;
    NotifyChange();
}

void Camera::SetDepthOfView(float depth) {
    lens_.depthOfView = depth;
    NotifyChange();
}

void Camera::SetTarget(SceneObject* target) {
    target_ = target;
    NotifyChange();
}

Mat4 Camera::ViewMatrix() const {
    const Mat4 m = AbsoluteMatrix();
    const Vec3 eye = m.TransformPoint({});
    const Vec3 up = m.TransformVector({0, 1, 0});
    // With a target, the camera looks at the target's absolute position; without one, it looks
    // along its own local +z axis.
    if (const SceneObject* t = target_.Get()) {
        return LookAt(eye, t->AbsolutePosition(), up);
    }
    return LookAt(eye, eye + m.TransformVector({0, 0, 1}), up);
}

Mat4 Camera::ProjectionFor(Viewport viewport) const {
    return ProjectionMatrix(lens_, viewport);
}

Mat4 Camera::ViewProjection(Viewport viewport) const {
    return ProjectionFor(viewport) * ViewMatrix();
}

void Camera::RotateObject(SceneObject& object, float pitchDelta, float turnDelta,
                          float rollDelta) const {
    // The camera's axes in scene space, then in the space of the object's parent.
    const auto view = Inverted(ViewMatrix());
    // A view matrix that cannot be inverted leaves the object unturned.
    if (!view) {
        return;
    }
    Mat4 toParent;
    // With no parent, or a parent matrix that cannot be inverted, toParent stays
    // default-constructed.
    if (const SceneObject* p = object.Parent()) {
        if (auto inv = Inverted(p->AbsoluteMatrix())) {
            toParent = *inv;
        }
    }
    auto axis = [&](Vec3 cameraAxis) {
        // The axis is normalized because the parent's inverse may scale it.
        return Normalized(toParent.TransformVector(view->TransformVector(cameraAxis)));
    };
    // Same senses as SceneObject::Pitch/Turn/Roll, with the camera's axes.
    object.RotateAbout(axis({1, 0, 0}), -pitchDelta);
    object.RotateAbout(axis({0, 1, 0}), turnDelta);
    object.RotateAbout(axis({0, 0, 1}), rollDelta);
}

}  // namespace zelvaro::scene
