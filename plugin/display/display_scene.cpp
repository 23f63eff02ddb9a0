/*
 * Creates the display scene's objects once, in the order the scene keeps for drawing and picking:
 * the cube group, the light, the camera target, the lyrics layer, the two hidden corner labels,
 * the status layer and the buttons, then the camera. Lyric lines and status text are added later
 * into the two layers. Their place in that order therefore comes from where the layers are created
 * here, not from when the text is added.
 */
#include "plugin/display/display_scene.h"

namespace zelvaro {

DisplayFonts DisplayFonts::Create() {
    // The lyrics font has size 25; the small and status fonts have size 11.
    return {scene::BitmapFont::Create("Lucida Console", 25),
            scene::BitmapFont::Create("Comic Sans MS", 11),
            scene::BitmapFont::Create("Verdana", 11)};
}

scene::HudText* AddHudText(scene::SceneObject& parent, const char* name, const QString& text,
                           const std::shared_ptr<scene::BitmapFont>& font, float x, float y) {
    auto* hud = parent.AddNewChild<scene::HudText>(name);
    hud->SetText(text);
    hud->SetFont(font);
    hud->SetPosition({x, y, 0});
    return hud;
}

DisplayScene::DisplayScene(const DisplayFonts& fonts) {
    scene::SceneObject& root = scene_.Root();
    visualization_ = root.AddNewChild<scene::SceneGroup>("visualization");
    // Seen from above at an angle: pitch 40, roll 5 and turn 8 degrees.
    visualization_->SetDirection({0.0576081f, 0.649586f, 0.758103f});
    visualization_->SetUp({-0.14633f, 0.756657f, -0.637227f});
    // Its designed size; the Scale setting takes it as its default.
    visualization_->SetScale(0.5f);
    auto* light = root.AddNewChild<scene::LightSource>("light");
    light->SetPosition({0, -20, 50});
    light->SetConstantAttenuation(1);
    light->SetSpotCutOff(180);
    // The camera aims at this empty group.
    auto* cameraTarget = root.AddNewChild<scene::SceneGroup>("camera target");
    lyricsLayer_ = root.AddNewChild<scene::SceneGroup>("lyrics layer");

    // Both corner labels start hidden at the same spot, x 0 and y -3.
    closeMark_ = AddHudText(root, "close mark", "X", fonts.small, 0, -3);
    closeMark_->SetVisible(false);
    frameRate_ = AddHudText(root, "frame rate", "FPS:", fonts.small, 0, -3);
    frameRate_->SetVisible(false);
    statusLayer_ = root.AddNewChild<scene::SceneGroup>("status layer");
    buttons_ = root.AddNewChild<scene::SceneGroup>("buttons");

    camera_ = root.AddNewChild<scene::Camera>("display camera");
    camera_->SetStyle(scene::CameraStyle::Orthogonal);
    camera_->SetPosition({0, 0, 100});
    camera_->SetDepthOfView(1000);
    camera_->SetFocalLength(50);
    camera_->SetTarget(cameraTarget);
}

}  // namespace zelvaro
