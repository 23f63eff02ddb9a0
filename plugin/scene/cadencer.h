#pragma once
// The scene clock, driven by hand: each Progress() is one animation step. It measures
// the time since the previous step on the system tick counter (so tests drive it with a
// ManualTickSource), runs the progress handlers of its scene's objects, then its own
// handler, each with that elapsed time and the total time in seconds. A step asked for
// while a step runs is skipped.

#include <cstdint>
#include <functional>

namespace zelvaro::scene {

class Scene;

class Cadencer {
public:
    using ProgressHandler = std::function<void(double deltaTime, double newTime)>;

    explicit Cadencer(Scene* scene = nullptr);
    Cadencer(const Cadencer&) = delete;
    Cadencer& operator=(const Cadencer&) = delete;

    [[nodiscard]] Scene* GetScene() const { return scene_; }
    void SetScene(Scene* scene) { scene_ = scene; }
    void SetOnProgress(ProgressHandler handler) { onProgress_ = std::move(handler); }

    // One step; false when skipped because a step is running.
    bool Progress();
    // One step with a given elapsed time in seconds instead of the measured one.
    bool ProgressBy(double deltaTime);

    // Seconds accumulated over all steps.
    [[nodiscard]] double CurrentTime() const { return time_; }
    [[nodiscard]] bool IsProgressing() const { return progressing_; }
    // Restarts the clock: time 0, and the next step measures from now.
    void Reset();

private:
    Scene* scene_;
    ProgressHandler onProgress_;
    std::uint32_t lastTick_;
    double time_ = 0;
    bool progressing_ = false;
};

}  // namespace zelvaro::scene
