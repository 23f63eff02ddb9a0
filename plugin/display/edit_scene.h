#pragma once
// The view of the editing mode: while the timing editor is open the display shows which
// song is being edited, where it will be saved, its length, the play time and the
// current line in large type, under a perspective camera.

#include <QString>

#include "plugin/display/display_scene.h"

namespace zelvaro {

class EditScene final {
public:
    explicit EditScene(const DisplayFonts& fonts);
    EditScene(const EditScene&) = delete;
    EditScene& operator=(const EditScene&) = delete;

    [[nodiscard]] scene::Camera* Camera() const { return camera_; }

    [[nodiscard]] QString SongName() const { return song_->Text(); }
    void SetSongName(const QString& name) { song_->SetText(name); }
    // Colours the song label by whether the player still plays the edited song.
    void ShowSongPlaying(const QString& playingSongName);
    [[nodiscard]] bool ShowsOtherSong() const;
    // The song label back in its own grey.
    void ResetSongColour();

    [[nodiscard]] QString SaveTo() const { return saveTo_->Text(); }
    void SetSaveTo(const QString& path) { saveTo_->SetText(path); }
    [[nodiscard]] QString Length() const { return length_->Text(); }
    void SetLength(const QString& text) { length_->SetText(text); }
    [[nodiscard]] QString Time() const { return time_->Text(); }
    void SetTime(const QString& text) { time_->SetText(text); }
    // The current lyric line in large type, centred at `centreX`.
    [[nodiscard]] QString CurrentLine() const { return currentLine_->Text(); }
    void SetCurrentLine(const QString& text) { currentLine_->SetText(text); }
    void CentreCurrentLine(float centreX) { currentLine_->SetX(centreX); }
    // "X" in the top right corner, shown while the mouse is there.
    void SetCloseMarkVisible(bool visible) { closeMark_->SetVisible(visible); }

    [[nodiscard]] scene::Scene& Scene() { return scene_; }

private:
    scene::Scene scene_;
    scene::HudText* song_ = nullptr;
    scene::HudText* saveTo_ = nullptr;
    scene::HudText* length_ = nullptr;
    scene::HudText* time_ = nullptr;
    scene::HudText* currentLine_ = nullptr;
    scene::HudText* closeMark_ = nullptr;
    scene::Camera* camera_ = nullptr;
};

}  // namespace zelvaro
