/*
 * Builds the scene shown while lyrics are edited: a light, a target group drawn with axes, rows of
 * HUD text, and a perspective camera aimed at the target. The red channel of the song label
 * doubles as state: ShowSongPlaying writes one of two reds, and ShowsOtherSong reads it back.
 */
#include "plugin/display/edit_scene.h"

namespace zelvaro {

namespace {
// The song label's red while it names the playing song, and while it names another.
constexpr float kSameSongRed = 0.45f;
// ShowsOtherSong compares the red for exact equality, so it must be written from this same
// constant.
constexpr float kOtherSongRed = 0.7f;
}  // namespace

EditScene::EditScene(const DisplayFonts& fonts) {
    scene::SceneObject& root = scene_.Root();
    auto* light = root.AddNewChild<scene::LightSource>("light");
    light->SetPosition({0, 0, 20});
    light->SetConstantAttenuation(1);
    light->SetSpotCutOff(180);
    auto* cameraTarget = root.AddNewChild<scene::SceneGroup>("camera target");
    cameraTarget->SetShowAxes(true);

    auto* title = AddHudText(root, "title", "Edit Lyrics", fonts.small, 5, 2);
    title->SetModulateColor({0.71f, 0.65f, 0.26f, 1});
    // A label and its value on one row; the values say "?" until the editor fills them.
    const auto row = [&](const char* label, float y) {
        AddHudText(root, label, label, fonts.small, 20, y)->SetModulateColor(kLabelColor);
        auto* value = AddHudText(root, label, "?", fonts.small, 90, y);
        value->SetModulateColor(kValueColor);
        return value;
    };
    song_ = row("Song Name:", 16);
    saveTo_ = row("Save To:", 30);
    length_ = row("Length:", 45);
    time_ = row("Time:", 60);
    currentLine_ = AddHudText(root, "current line", "Lyrics", fonts.lyrics, 0, 85);
    currentLine_->SetAlignment(scene::HudAlignment::Center);
    currentLine_->SetModulateColor({0.75f, 0.75f, 0.75f, 1});
    closeMark_ = AddHudText(root, "close mark", "X", fonts.small, 0, -3);
    closeMark_->SetVisible(false);

    camera_ = root.AddNewChild<scene::Camera>("edit camera");
    camera_->SetStyle(scene::CameraStyle::Perspective);
    camera_->SetPosition({0, 0, 4});
    camera_->SetDepthOfView(1000);
    camera_->SetFocalLength(50);
    camera_->SetTarget(cameraTarget);
}

void EditScene::ShowSongPlaying(const QString& playingSongName) {
    scene::Color color = song_->ModulateColor();
    // Only the red changes: while "Song A" is edited and "Song A" plays it is 0.45, and any other
    // playing name gives 0.7; the other channels stay as they were.
    color.r = song_->Text() == playingSongName ? kSameSongRed : kOtherSongRed;
    song_->SetModulateColor(color);
}

void EditScene::ResetSongColour() {
    scene::Color color = song_->ModulateColor();
    color.r = kSameSongRed;
    song_->SetModulateColor(color);
}

bool EditScene::ShowsOtherSong() const {
    return song_->ModulateColor().r == kOtherSongRed;
}

}  // namespace zelvaro
