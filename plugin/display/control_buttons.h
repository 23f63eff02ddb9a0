#pragma once
// The five ring buttons at the bottom left of the display: previous, play, pause, stop
// and next, each a ring with its symbol inside. They are hit by window pixel (see
// button_strip.h); the mouse over one turns it blue and, while button animation is on,
// sets it turning: a half turn at 100 degrees a second, again while still hovered.

#include <array>
#include <functional>
#include <optional>

#include "plugin/core/input/button_strip.h"
#include "plugin/scene/scene_group.h"
#include "plugin/scene/torus.h"

namespace zelvaro {

class ControlButtons {
public:
    static constexpr float kIdleBlue = 0.8f;
    static constexpr float kHoverBlue = 1.0f;
    static constexpr float kDegreesPerSecond = 100;

    // What the turning asks of the window: whether buttons animate at all, and the
    // button under the cursor now (for a half turn that ends while still hovered).
    struct Environment {
        std::function<bool()> animate;
        std::function<std::optional<StripButton>()> buttonUnderCursor;
    };

    // Builds the rings and their symbols in `group`, which owns them.
    ControlButtons(scene::SceneGroup& group, Environment environment);
    ControlButtons(const ControlButtons&) = delete;
    ControlButtons& operator=(const ControlButtons&) = delete;

    // The mouse moved: every button idle blue, then the one under it (if any) hovered
    // and marked to turn.
    void Hover(std::optional<StripButton> button);

    [[nodiscard]] bool Turning(StripButton button) const { return Slot(button).turning; }
    [[nodiscard]] const scene::Torus& Ring(StripButton button) const { return *Slot(button).ring; }
    [[nodiscard]] bool Hovered(StripButton button) const;

private:
    struct Button {
        scene::Torus* ring = nullptr;
        // The stop button's cube, which keeps its attitude while the ring turns.
        scene::SceneObject* steady = nullptr;
        bool turning = false;
    };
    [[nodiscard]] const Button& Slot(StripButton b) const {
        return buttons_[static_cast<std::size_t>(b)];
    }
    void Progress(Button& button, double deltaTime);
    static void SetBlue(scene::SceneObject& part, float blue);

    Environment env_;
    std::array<Button, kStripButtonCount> buttons_{};
};

}  // namespace zelvaro
