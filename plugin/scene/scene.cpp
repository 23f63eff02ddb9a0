#include "plugin/scene/scene.h"

#include <algorithm>
#include <utility>

namespace zelvaro::scene {

struct Scene::Subscription::Listeners {
    std::vector<std::pair<int, std::function<void()>>> entries;
    int nextId = 1;
};

Scene::Scene()
    : root_(std::make_unique<SceneObject>("root")),
      listeners_(std::make_shared<Subscription::Listeners>()) {
    root_->AttachTo(nullptr, this);
}

Scene::~Scene() {
    // Objects must not report changes to a scene that is going away.
    root_->SetSceneRecursively(nullptr);
    for (auto& p : parked_) {
        p->SetSceneRecursively(nullptr);
    }
}

void Scene::Progress(double deltaTime, double newTime) {
    BusyScope busy(*this);
    progressOrder_.clear();
    // Collect first: handlers may add or remove objects while the step runs.
    auto collect = [this](auto& self, SceneObject& o) -> void {
        if (o.HasProgressHandler()) {
            progressOrder_.push_back(&o);
        }
        for (std::size_t i = 0; i < o.Count(); ++i) {
            self(self, *o.Child(i));
        }
    };
    collect(collect, *root_);
    // Removed objects are parked, not freed, until `busy` ends, so the pointers stay
    // valid; RunProgress skips them.
    for (std::size_t i = 0; i < progressOrder_.size(); ++i) {
        progressOrder_[i]->RunProgress(deltaTime, newTime);
    }
}

Scene::BusyScope::BusyScope(Scene& scene) : scene_(scene) {
    ++scene_.busy_;
}

Scene::BusyScope::~BusyScope() {
    if (--scene_.busy_ == 0) {
        scene_.progressOrder_.clear();
        // Freed objects may remove more of their own; take the list first.
        auto parked = std::move(scene_.parked_);
        scene_.parked_.clear();
    }
}

void Scene::Park(std::unique_ptr<SceneObject> object) {
    parked_.push_back(std::move(object));
}

Scene::Subscription::Subscription(std::weak_ptr<Listeners> listeners, int id)
    : listeners_(std::move(listeners)), id_(id) {}

Scene::Subscription::~Subscription() {
    Reset();
}

Scene::Subscription::Subscription(Subscription&& other) noexcept
    : listeners_(std::move(other.listeners_)), id_(std::exchange(other.id_, 0)) {}

Scene::Subscription& Scene::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        Reset();
        listeners_ = std::move(other.listeners_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Scene::Subscription::Reset() {
    if (auto l = listeners_.lock()) {
        std::erase_if(l->entries, [this](const auto& e) { return e.first == id_; });
    }
    listeners_.reset();
    id_ = 0;
}

Scene::Subscription Scene::Subscribe(std::function<void()> onChange) {
    const int id = listeners_->nextId++;
    listeners_->entries.emplace_back(id, std::move(onChange));
    return Subscription(listeners_, id);
}

void Scene::NotifyChange() {
    ++sceneChanges_;
    MarkChanged();
}

void Scene::MarkChanged() {
    if (changed_) {
        return;
    }
    changed_ = true;
    // A copy: a listener may subscribe or unsubscribe.
    const auto entries = listeners_->entries;
    for (const auto& e : entries) {
        e.second();
    }
}

std::uint64_t Scene::DrawnSignature() const {
    std::uint64_t hash = SignatureMix(0, sceneChanges_);
    auto visit = [&hash](auto& self, const SceneObject& o) -> void {
        if (!o.Visible()) {
            return;
        }
        hash = SignatureMix(hash, reinterpret_cast<std::uintptr_t>(&o));
        hash = SignatureMix(hash, o.DrawnState());
        for (std::size_t i = 0; i < o.Count(); ++i) {
            self(self, *o.Child(i));
        }
        // Closes the object's children: the same objects nested otherwise differ.
        hash = SignatureMix(hash, o.Count());
    };
    visit(visit, *root_);
    return hash;
}

}  // namespace zelvaro::scene
