#pragma once
// The status label at the bottom left of the lyrics display: it shows the agent's
// progress ("Downloading..", "Searching..", "Done") and hides itself two seconds after a
// final answer. Hidden, it keeps its text, which still counts (see AgentConversation).

#include <QString>
#include <string_view>

#include "plugin/display/display_scene.h"
#include "plugin/display/frame_timer.h"

namespace zelvaro {

class StatusLabel {
public:
    static constexpr std::uint32_t kHideDelayMs = 2000;

    StatusLabel(scene::SceneObject& layer, const std::shared_ptr<scene::BitmapFont>& font);
    StatusLabel(const StatusLabel&) = delete;
    StatusLabel& operator=(const StatusLabel&) = delete;

    [[nodiscard]] QString Text() const { return text_->Text(); }
    [[nodiscard]] bool Reads(std::string_view text) const;
    [[nodiscard]] bool Shown() const { return text_->Visible(); }
    void SetText(std::string_view text);
    void Show(std::string_view text);
    void Hide() { text_->SetVisible(false); }
    // Hides the label two seconds from now (again from now when already counting).
    void HideLater();
    [[nodiscard]] bool HidePending() const { return hideTimer_.IsActive(); }
    // Once per frame: hides the label when its time has come.
    void Tick();

    // Kept this far above the window's bottom edge.
    void PlaceAbove(int windowHeight);
    // For picking: the text as a scene object.
    [[nodiscard]] const scene::SceneObject* Node() const { return text_; }

private:
    scene::HudText* text_;
    FrameTimer hideTimer_{kHideDelayMs};
};

}  // namespace zelvaro
