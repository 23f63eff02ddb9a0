#pragma once
// A scene: the root of an object tree, the progress step that runs the objects'
// handlers, and the change notice that tells a viewer to draw again.

#include <functional>
#include <memory>
#include <vector>

#include "plugin/scene/scene_object.h"

namespace zelvaro::scene {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    [[nodiscard]] SceneObject& Root() { return *root_; }
    [[nodiscard]] const SceneObject& Root() const { return *root_; }

    // Runs the progress handler of every object in the tree, parents before children,
    // whether shown or not. Objects removed by a handler are skipped from then on and
    // freed when the step ends.
    void Progress(double deltaTime, double newTime);

    // While a BusyScope lives, removed objects are kept in memory (see SceneObject).
    class BusyScope {
    public:
        explicit BusyScope(Scene& scene);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        Scene& scene_;
    };
    [[nodiscard]] bool IsBusy() const { return busy_ > 0; }

    // Change notice. Listeners run when the scene goes from unchanged to changed; the
    // viewer marks it unchanged after drawing.
    class Subscription {
    public:
        Subscription() = default;
        ~Subscription();
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;

    private:
        friend class Scene;
        struct Listeners;
        Subscription(std::weak_ptr<Listeners> listeners, int id);
        void Reset();
        std::weak_ptr<Listeners> listeners_;
        int id_ = 0;
    };
    [[nodiscard]] Subscription Subscribe(std::function<void()> onChange);
    // A change that no single object reports (a font size, say): always drawn.
    void NotifyChange();
    [[nodiscard]] bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // A hash of everything the shown objects draw (their DrawnState, order and
    // visibility): equal signatures draw equal pictures, so a viewer whose scene
    // reported changes that cancel out (a colour set and set back, a text moved by less
    // than a pixel) need not draw again.
    [[nodiscard]] std::uint64_t DrawnSignature() const;

private:
    friend class SceneObject;
    void MarkChanged();
    void Park(std::unique_ptr<SceneObject> object);

    std::unique_ptr<SceneObject> root_;
    std::shared_ptr<Subscription::Listeners> listeners_;
    std::vector<std::unique_ptr<SceneObject>> parked_;
    std::vector<SceneObject*> progressOrder_;  // reused between steps
    int busy_ = 0;
    bool changed_ = true;
    std::uint64_t sceneChanges_ = 0;  // NotifyChange calls on the scene itself
};

// Visits `root` and its descendants in drawing order (parents before children, children
// in order), skipping hidden objects and everything below them. `visit` receives the
// object and its local-to-scene matrix.
template <class Visit>
void VisitShown(const SceneObject& root, const Mat4& parentMatrix, Visit&& visit) {
    if (!root.Visible()) {
        return;
    }
    const Mat4 absolute = parentMatrix * root.LocalMatrix();
    visit(root, absolute);
    for (std::size_t i = 0; i < root.Count(); ++i) {
        VisitShown(*root.Child(i), absolute, visit);
    }
}

}  // namespace zelvaro::scene
