/*
 * Owns an object's children and transform and routes every change to its scene. AddChild hands the
 * child this object's scene. Removal invalidates the whole subtree, which is freed at once, or
 * parked in the scene while it is busy. Setters mark the scene changed through NotifyChange, which
 * counts every change but stays silent for removed or detached objects. RunProgress guards the
 * handler against reentry and against being replaced while it runs.
 */
#include "plugin/scene/scene_object.h"

#include <algorithm>

#include "plugin/scene/scene.h"

namespace zelvaro::scene {

SceneObject::SceneObject(std::string name) : name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::AddChild(std::unique_ptr<SceneObject> child) {
    if (!child) {
        return nullptr;
    }
    SceneObject* raw = child.get();
    // The child takes this object's scene before it is stored, so its whole subtree reports to
    // that scene, or to none while this object is detached.
    raw->AttachTo(this, scene_);
    children_.push_back(std::move(child));
    NotifyChange();
    return raw;
}

SceneObject* SceneObject::Child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
}

void SceneObject::AttachTo(SceneObject* parent, Scene* scene) {
    parent_ = parent;
    SetSceneRecursively(scene);
}

void SceneObject::SetSceneRecursively(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) {
        c->SetSceneRecursively(scene);
    }
}

void SceneObject::InvalidateRecursively() {
    removed_ = true;
    // Dropping the token expires every weak_ptr that AliveToken handed out, so holders see the
    // object as gone even while its memory is parked.
    alive_.reset();
    for (auto& c : children_) {
        c->InvalidateRecursively();
    }
}

void SceneObject::Dispose(std::unique_ptr<SceneObject> child) {
    child->InvalidateRecursively();
    child->parent_ = nullptr;
    if (scene_ && scene_->IsBusy()) {
        scene_->Park(std::move(child));
    }
    // Otherwise `child` is freed here.
}

void SceneObject::DeleteChildren() {
    if (children_.empty()) {
        return;
    }
    // The list is emptied before any child is disposed, and one NotifyChange covers the whole
    // removal.
    auto removed = std::move(children_);
    children_.clear();
    for (auto& c : removed) {
        Dispose(std::move(c));
    }
    NotifyChange();
}

bool SceneObject::DeleteChild(const SceneObject* child) {
    const auto it = std::find_if(children_.begin(), children_.end(),
                                 [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) {
        return false;
    }
    auto removed = std::move(*it);
    children_.erase(it);
    Dispose(std::move(removed));
    NotifyChange();
    return true;
}

void SceneObject::SetPosition(Vec3 p) {
    if (p == position_) {
        return;
    }
    position_ = p;
    NotifyChange();
}

void SceneObject::SetDirection(Vec3 d) {
    // The up vector is re-derived from the new direction, so the two stay perpendicular.
    direction_ = Normalized(d, direction_);
    up_ = PerpendicularUp(direction_, up_);
    NotifyChange();
}

void SceneObject::SetUp(Vec3 u) {
    up_ = PerpendicularUp(direction_, Normalized(u, up_));
    NotifyChange();
}

void SceneObject::SetScale(Vec3 s) {
    if (s == scale_) {
        return;
    }
    scale_ = s;
    NotifyChange();
}

void SceneObject::RotateAbout(Vec3 axis, float degrees) {
    if (degrees == 0) {
        return;
    }
    direction_ = Normalized(RotatedAbout(direction_, axis, degrees), direction_);
    up_ = PerpendicularUp(direction_, RotatedAbout(up_, axis, degrees));
    NotifyChange();
}

void SceneObject::Pitch(float degrees) {
    // Pitch turns about up × direction by the negated angle, while pitch_ accumulates the angle as
    // requested.
    RotateAbout(Cross(up_, direction_), -degrees);
    pitch_ += degrees;
}

void SceneObject::Turn(float degrees) {
    RotateAbout(up_, degrees);
    turn_ += degrees;
}

void SceneObject::Roll(float degrees) {
    RotateAbout(direction_, degrees);
    roll_ += degrees;
}

Mat4 SceneObject::LocalMatrix() const {
    return ObjectMatrix(position_, direction_, up_, scale_);
}

Mat4 SceneObject::AbsoluteMatrix() const {
    return parent_ ? parent_->AbsoluteMatrix() * LocalMatrix() : LocalMatrix();
}

Vec3 SceneObject::AbsolutePosition() const {
    return parent_ ? parent_->AbsoluteMatrix().TransformPoint(position_) : position_;
}

void SceneObject::SetVisible(bool visible) {
    if (visible == visible_) {
        return;
    }
    visible_ = visible;
    NotifyChange();
}

bool SceneObject::ShownInScene() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!o->visible_) {
            return false;
        }
    }
    return true;
}

void SceneObject::SetOnProgress(ProgressHandler handler) {
    if (inProgress_) {
        // Replacing the running handler would destroy it while it runs.
        pendingProgress_ = std::move(handler);
        return;
    }
    onProgress_ = std::move(handler);
}

void SceneObject::RunProgress(double deltaTime, double newTime) {
    // A removed object never runs again, and inProgress_ stops a handler that calls RunProgress on
    // its own object.
    if (!onProgress_ || removed_ || inProgress_) {
        return;
    }
    inProgress_ = true;
    struct Finish {
        SceneObject& self;
        // A handler set during the run replaces the running one only here, after it returns, even
        // if it exits by an exception.
        ~Finish() {
            self.inProgress_ = false;
            if (self.pendingProgress_) {
                self.onProgress_ = std::move(*self.pendingProgress_);
                self.pendingProgress_.reset();
            }
        }
    } finish{*this};
    onProgress_(*this, deltaTime, newTime);
}

void SceneObject::NotifyChange() {
    ++changeCount_;
    if (scene_ && !removed_) {
        scene_->MarkChanged();
    }
}

void SceneObject::Draw(SceneRenderer&) const {}

std::weak_ptr<const void> SceneObject::AliveToken() const {
    if (removed_) {
        return {};
    }
    // The token is made on first request and shared by all callers. A removed object gets an empty
    // weak_ptr, which is already expired.
    if (!alive_) {
        alive_ = std::make_shared<int>(0);
    }
    return alive_;
}

}  // namespace zelvaro::scene
