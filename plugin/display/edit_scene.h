#pragma once
// The view of the editing mode: while the timing editor is open the display shows which
// song is being edited, where it will be saved, its length, the play time and the
// current line in large type, under a perspective camera.

#include <QString>

#include "plugin/display/display_mode.h"
#include "plugin/display/display_scene.h"

namespace zelvaro {

class EditScene final : public DisplayModeView {
public:
    explicit EditScene(const DisplayFonts& fonts);
    EditScene(const EditScene&) = delete;
    EditScene& operator=(const EditScene&) = delete;

    [[nodiscard]] scene::Camera* Camera() override { return camera_; }

    [[nodiscard]] QString SongName() const { return song_->Text(); }
    void SetSongName(const QString& name) { song_->SetText(name); }
    // Colours the song label by whether the player still plays the edited song.
    void ShowSongPlaying(const QString& playingSongName);
    [[nodiscard]] bool ShowsOtherSong() const;
    // "X" in the top right corner, shown while the mouse is there.
    void SetCloseMarkVisible(bool visible) { closeMark_->SetVisible(visible); }

    [[nodiscard]] scene::Scene& Scene() { return scene_; }

private:
    scene::Scene scene_;
    scene::HudText* song_ = nullptr;
    scene::HudText* closeMark_ = nullptr;
    scene::Camera* camera_ = nullptr;
};

}  // namespace zelvaro
