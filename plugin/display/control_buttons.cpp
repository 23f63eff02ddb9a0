/*
 * Builds five torus buttons in a row under the group and animates them. Each ring's progress
 * callback holds this object and a pointer to its own slot in buttons_, and calls Progress with
 * that slot. Hover recolours a ring by walking every mesh below it and sets the hovered button
 * turning. Progress then pitches it by 100 degrees a second until a half turn ends. Hovered reads
 * the ring's blue back as the hover state.
 */
#include "plugin/display/control_buttons.h"

#include "plugin/scene/arrow_line.h"
#include "plugin/scene/cube.h"

namespace zelvaro {

namespace {

// An arrow pointing left (turn -90) or right (turn 90) inside a ring.
void AddArrow(scene::Torus& ring, float x, float turn, float headRadius, scene::Vec3 scale) {
    auto* arrow = ring.AddNewChild<scene::ArrowLine>("arrow");
    arrow->SetShape({1, 0.1f, 0.1f, 1, headRadius, 8, 2});
    arrow->SetX(x);
    arrow->SetScale(scale);
    arrow->SetTurnAngle(turn);
}

constexpr scene::Vec3 kArrowScale{0.4f, 0.4f, 0.4f};

}  // namespace

ControlButtons::ControlButtons(scene::SceneGroup& group, Environment environment)
    : env_(std::move(environment)) {
    // The whole strip is scaled to a tenth; positions below are in ring units.
    group.SetScale(0.1f);
    const char* names[kStripButtonCount] = {"previous", "play", "pause", "stop", "next"};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto* ring = group.AddNewChild<scene::Torus>(names[i]);
        ring->SetShape(0.4f, 0.08f, 15, 8);
        // Rings sit 1.2 apart: previous at 0, next at 4.8.
        ring->SetX(1.2f * static_cast<float>(i));
        buttons_[i].ring = ring;
        Button* button = &buttons_[i];
        ring->SetOnProgress([this, button](scene::SceneObject&, double deltaTime, double) {
            Progress(*button, deltaTime);
        });
    }
    // Two left arrows at -0.19 and 0.08 make the previous symbol; the next button mirrors them at
    // -0.08 and 0.19.
    AddArrow(*buttons_[0].ring, -0.19f, -90, 0.6f, kArrowScale);
    AddArrow(*buttons_[0].ring, 0.08f, -90, 0.6f, kArrowScale);
    AddArrow(*buttons_[1].ring, 0.04f, 90, 0.5f, {0.55f, 0.55f, 0.5f});
    for (const float x : {-0.1f, 0.1f}) {
        auto* bar = buttons_[2].ring->AddNewChild<scene::Torus>("bar");
        bar->SetShape(0.2f, 0.1f, 16, 6);
        bar->SetX(x);
        bar->SetTurnAngle(90);
    }
    auto* cube = buttons_[3].ring->AddNewChild<scene::Cube>("square");
    cube->SetSize(0.35f, 0.35f, 0.35f);
    // Only the stop cube is kept as steady; Progress counter-pitches it so it keeps its attitude
    // while its ring turns.
    buttons_[3].steady = cube;
    AddArrow(*buttons_[4].ring, -0.08f, 90, 0.6f, kArrowScale);
    AddArrow(*buttons_[4].ring, 0.19f, 90, 0.6f, kArrowScale);
    // Starts every ring at idle blue; with no button given, nothing is set turning.
    Hover(std::nullopt);
}

void ControlButtons::SetBlue(scene::SceneObject& part, float blue) {
    // Only mesh parts carry a diffuse colour; other parts just pass the call on to their children.
    if (auto* mesh = dynamic_cast<scene::MeshObject*>(&part)) {
        scene::Color c = mesh->DiffuseColor();
        c.b = blue;
        mesh->SetDiffuseColor(c);
    }
    for (std::size_t i = 0; i < part.Count(); ++i) {
        SetBlue(*part.Child(i), blue);
    }
}

void ControlButtons::Hover(std::optional<StripButton> button) {
    for (Button& b : buttons_) {
        SetBlue(*b.ring, kIdleBlue);
    }
    if (button) {
        Button& hovered = buttons_[static_cast<std::size_t>(*button)];
        hovered.turning = true;
        SetBlue(*hovered.ring, kHoverBlue);
    }
}

bool ControlButtons::Hovered(StripButton button) const {
    // Hover state is the ring's own blue, compared exactly against the same constant Hover wrote.
    return Slot(button).ring->DiffuseColor().b == kHoverBlue;
}

void ControlButtons::Progress(Button& button, double deltaTime) {
    // An empty animate callback counts as animation switched off.
    if (!button.turning || !env_.animate || !env_.animate()) {
        return;
    }
    const float step = static_cast<float>(deltaTime) * kDegreesPerSecond;
    // Example: at 170 degrees a 0.05 s step (5 degrees) moves the ring to 175; at 178 another 5
    // would pass 180, so the turn ends and both ring and cube go back to 0.
    if (button.ring->PitchAngle() + step <= 180) {
        button.ring->SetPitchAngle(button.ring->PitchAngle() + step);
        if (button.steady) {
            button.steady->SetPitchAngle(-button.ring->PitchAngle());
        }
        return;
    }
    // The half turn is done; a button still under the cursor turns again.
    button.ring->SetPitchAngle(0);
    if (button.steady) {
        button.steady->SetPitchAngle(0);
    }
    button.turning = false;
    if (env_.buttonUnderCursor) {
        if (const auto under = env_.buttonUnderCursor()) {
            // The button under the cursor may differ from the one that just finished; it is set
            // turning, and a turn already under way on it simply continues.
            buttons_[static_cast<std::size_t>(*under)].turning = true;
        }
    }
}

}  // namespace zelvaro
