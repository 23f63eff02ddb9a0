#pragma once
// The base of everything in a scene: a node of the object tree with a placement relative
// to its parent, visibility and a per-frame progress handler.
//
// Ownership: a parent owns its children. Other holders keep an ObjectRef, which turns
// null when the object is removed, so a stale reference can be tested instead of
// followed. Objects removed while their scene is busy (inside a progress step) stay in
// memory until the step ends, so handlers never run on freed objects.
//
// Angles are in degrees. Pitch turns about the object's x axis (positive raises its
// z axis towards +y), turn about its y axis (positive swings z towards +x), roll about
// its z axis (positive swings y towards -x).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/core/scene/pick_bounds.h"
#include "plugin/core/scene/scene_math.h"

namespace zelvaro::scene {

class Scene;
class SceneRenderer;

// Folds `value` into a running hash, for signatures of drawn state (splitmix64's
// finaliser over the combination).
[[nodiscard]] constexpr std::uint64_t SignatureMix(std::uint64_t hash, std::uint64_t value) {
    std::uint64_t z = hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class SceneObject {
public:
    // Called once per cadencer step with the seconds since the previous step and the
    // cadencer's total time in seconds.
    using ProgressHandler =
        std::function<void(SceneObject& self, double deltaTime, double newTime)>;

    explicit SceneObject(std::string name = {});
    virtual ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    [[nodiscard]] const std::string& Name() const { return name_; }

    // --- tree
    template <class T, class... Args>
    T* AddNewChild(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = child.get();
        AddChild(std::move(child));
        return raw;
    }
    SceneObject* AddChild(std::unique_ptr<SceneObject> child);
    [[nodiscard]] std::size_t Count() const { return children_.size(); }
    // Nothing when the index is out of range.
    [[nodiscard]] SceneObject* Child(std::size_t index) const;
    [[nodiscard]] SceneObject* Parent() const { return parent_; }
    [[nodiscard]] Scene* OwnerScene() const { return scene_; }
    void DeleteChildren();
    // False when `child` is not a child of this object.
    bool DeleteChild(const SceneObject* child);

    // --- placement in the parent's space
    [[nodiscard]] Vec3 Position() const { return position_; }
    void SetPosition(Vec3 p);
    void SetX(float x) { SetPosition({x, position_.y, position_.z}); }
    void SetY(float y) { SetPosition({position_.x, y, position_.z}); }
    void SetZ(float z) { SetPosition({position_.x, position_.y, z}); }
    // The local z axis; setting it keeps up perpendicular to it.
    [[nodiscard]] Vec3 Direction() const { return direction_; }
    void SetDirection(Vec3 d);
    // The local y axis; setting it makes it perpendicular to the direction.
    [[nodiscard]] Vec3 Up() const { return up_; }
    void SetUp(Vec3 u);
    [[nodiscard]] Vec3 Scale() const { return scale_; }
    void SetScale(Vec3 s);
    void SetScale(float all) { SetScale({all, all, all}); }

    void Pitch(float degrees);
    void Turn(float degrees);
    void Roll(float degrees);
    // The angles accumulated by Pitch/Turn/Roll and the setters below; setting one turns
    // the object by the difference.
    [[nodiscard]] float PitchAngle() const { return pitch_; }
    [[nodiscard]] float TurnAngle() const { return turn_; }
    [[nodiscard]] float RollAngle() const { return roll_; }
    void SetPitchAngle(float degrees) { Pitch(degrees - pitch_); }
    void SetTurnAngle(float degrees) { Turn(degrees - turn_); }
    void SetRollAngle(float degrees) { Roll(degrees - roll_); }
    // Turns direction and up about an axis given in the parent's space.
    void RotateAbout(Vec3 axis, float degrees);

    [[nodiscard]] Mat4 LocalMatrix() const;
    // Local to scene space, through all parents.
    [[nodiscard]] Mat4 AbsoluteMatrix() const;
    [[nodiscard]] Vec3 AbsolutePosition() const;

    // --- state
    [[nodiscard]] bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Drawn only when it and all its parents are visible.
    [[nodiscard]] bool ShownInScene() const;

    // A handler may replace or clear itself; the change applies when it returns.
    void SetOnProgress(ProgressHandler handler);
    [[nodiscard]] bool HasProgressHandler() const { return static_cast<bool>(onProgress_); }
    void RunProgress(double deltaTime, double newTime);

    // Tells the scene that something visible changed, so its viewer draws again.
    void NotifyChange();

    // --- hooks for drawing and picking
    [[nodiscard]] virtual bool IsHud() const { return false; }
    // Bounds in local space of what a 3D object draws; nothing for objects that draw no
    // solid (groups, lights, cameras, lines).
    [[nodiscard]] virtual std::optional<Box> PickBounds() const { return std::nullopt; }
    // Draws this object alone (not its children). 3D objects find their model-view
    // matrix loaded.
    virtual void Draw(SceneRenderer& renderer) const;
    // A value that changes whenever this object alone would draw differently, so a
    // viewer can tell that a change notice left the picture as it was. By default the
    // count of the object's change notices; objects that know exactly what they draw
    // give that instead.
    [[nodiscard]] virtual std::uint64_t DrawnState() const { return changeCount_; }

    // The token an ObjectRef watches; expires when the object is removed.
    [[nodiscard]] std::weak_ptr<const void> AliveToken() const;

private:
    friend class Scene;
    void AttachTo(SceneObject* parent, Scene* scene);
    void SetSceneRecursively(Scene* scene);
    void InvalidateRecursively();
    // Frees a removed child now, or when the scene is no longer busy.
    void Dispose(std::unique_ptr<SceneObject> child);

    std::string name_;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    mutable std::shared_ptr<int> alive_;
    bool removed_ = false;

    Vec3 position_;
    Vec3 direction_{0, 0, 1};
    Vec3 up_{0, 1, 0};
    Vec3 scale_{1, 1, 1};
    float pitch_ = 0;
    float turn_ = 0;
    float roll_ = 0;
    bool visible_ = true;
    std::uint64_t changeCount_ = 0;
    ProgressHandler onProgress_;
    bool inProgress_ = false;
    std::optional<ProgressHandler> pendingProgress_;  // set while the handler runs
};

// A non-owning reference that reads as null once the object is removed from its tree
// (or destroyed).
template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(T* object)  // NOLINT(google-explicit-constructor): a reference is a pointer
        : object_(object), alive_(object ? object->AliveToken() : std::weak_ptr<const void>{}) {}
    [[nodiscard]] T* Get() const { return alive_.expired() ? nullptr : object_; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const ObjectRef& a, const T* b) { return a.Get() == b; }

private:
    T* object_ = nullptr;
    std::weak_ptr<const void> alive_;
};

}  // namespace zelvaro::scene
