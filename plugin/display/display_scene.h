#pragma once
// The lyrics display's scene: its fonts, its light, the groups that hold the spectrum
// cubes and the control buttons, the close mark, the frame-rate label and the orthogonal
// camera. The lyric lines with their separator, and the status label, are added by the
// objects that own them into the two layers kept for them here, so that the drawing
// (and picking) order stays: cubes, lyrics, corner labels, status, buttons.

#include <memory>

#include "plugin/scene/bitmap_font.h"
#include "plugin/scene/camera.h"
#include "plugin/scene/hud_text.h"
#include "plugin/scene/light_source.h"
#include "plugin/scene/scene.h"
#include "plugin/scene/scene_group.h"

namespace zelvaro {

// The three fonts of the display window.
struct DisplayFonts {
    // The lyric lines and the editor's current line; its size is the text size.
    std::shared_ptr<scene::BitmapFont> lyrics;
    // The close mark, the frame-rate label, the separator and the editor's labels.
    std::shared_ptr<scene::BitmapFont> small;
    // The agent's status label.
    std::shared_ptr<scene::BitmapFont> status;

    [[nodiscard]] static DisplayFonts Create();
};

// The label colours shared by the display and the editor's view.
inline constexpr scene::Color kLabelColor{0.55f, 0.47f, 0.14f, 1};
inline constexpr scene::Color kValueColor{0.45f, 0.45f, 0.45f, 1};

// Adds a HUD text with its text, font and position under `parent`.
scene::HudText* AddHudText(scene::SceneObject& parent, const char* name, const QString& text,
                           const std::shared_ptr<scene::BitmapFont>& font, float x, float y);

class DisplayScene {
public:
    explicit DisplayScene(const DisplayFonts& fonts);
    DisplayScene(const DisplayScene&) = delete;
    DisplayScene& operator=(const DisplayScene&) = delete;

    [[nodiscard]] scene::Scene& Scene() { return scene_; }
    [[nodiscard]] scene::Camera* Camera() const { return camera_; }
    // The container of the spectrum cubes.
    [[nodiscard]] scene::SceneGroup& Visualization() const { return *visualization_; }
    // The container of the five control buttons.
    [[nodiscard]] scene::SceneGroup& Buttons() const { return *buttons_; }
    // "X" in the top right corner, shown while the mouse is there.
    [[nodiscard]] scene::HudText& CloseMark() const { return *closeMark_; }
    [[nodiscard]] scene::HudText& FrameRateLabel() const { return *frameRate_; }
    // Where the lyrics view puts its lines and separator, and the status label its text.
    [[nodiscard]] scene::SceneGroup& LyricsLayer() const { return *lyricsLayer_; }
    [[nodiscard]] scene::SceneGroup& StatusLayer() const { return *statusLayer_; }

private:
    scene::Scene scene_;
    scene::SceneGroup* visualization_ = nullptr;
    scene::SceneGroup* buttons_ = nullptr;
    scene::SceneGroup* lyricsLayer_ = nullptr;
    scene::SceneGroup* statusLayer_ = nullptr;
    scene::HudText* closeMark_ = nullptr;
    scene::HudText* frameRate_ = nullptr;
    scene::Camera* camera_ = nullptr;
};

}  // namespace zelvaro
