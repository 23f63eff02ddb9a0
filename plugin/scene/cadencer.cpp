/*
 * Advances the scene clock one step at a time. It converts the milliseconds elapsed on the tick
 * counter to seconds and passes them to the scene and then to the handler, and it refuses to
 * re-enter.
 */
#include "plugin/scene/cadencer.h"

#include <cmath>

#include "plugin/scene/scene.h"
#include "shared/platform/tick_counter.h"

namespace zelvaro::scene {

Cadencer::Cadencer(Scene* scene) : scene_(scene), lastTick_(GetTickCount()) {}

void Cadencer::Reset() {
    lastTick_ = GetTickCount();
    time_ = 0;
}

bool Cadencer::Progress() {
    if (progressing_) {
        return false;
    }
    const std::uint32_t now = GetTickCount();
    // Unsigned subtraction stays correct when the counter wraps.
    const std::uint32_t elapsedMs = now - lastTick_;  // wraps like the counter
    lastTick_ = now;
    return ProgressBy(elapsedMs / 1000.0);
}

bool Cadencer::ProgressBy(double deltaTime) {
    if (progressing_) {
        return false;
    }
    // A NaN, infinite or negative delta counts as zero time.
    if (!std::isfinite(deltaTime) || deltaTime < 0) {
        deltaTime = 0;
    }
    progressing_ = true;
    time_ += deltaTime;
    // This clears the flag on every exit, including an exception thrown by a handler.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{progressing_};
    if (scene_) {
        Scene::BusyScope busy(*scene_);
        scene_->Progress(deltaTime, time_);
        if (onProgress_) {
            onProgress_(deltaTime, time_);
        }
    } else if (onProgress_) {
        onProgress_(deltaTime, time_);
    }
    return true;
}

}  // namespace zelvaro::scene
