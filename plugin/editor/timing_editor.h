#pragma once
// TimingEditor, the timing editor window (`TFormEdit` in the design documents), "Edit
// Lyrics": a narrow read-only column of time stamps beside the editable lyric text, line
// for line. The user plays the song and presses Enter in the timing column whenever a
// line begins; Ok saves the time-stamped lyric file. While it is open the display shows
// the editing view, which this window fills every frame: it is the display's editing
// mode.

#include <QList>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUrl>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/core/log/plugin_log.h"
#include "plugin/core/lyrics/text_lyrics.h"
#include "plugin/core/player/song_memory.h"
#include "plugin/core/settings/settings.h"
#include "plugin/display/display_mode.h"
#include "plugin/display/edit_scene.h"

namespace zelvaro {

// What the editor needs of the display window.
class TimingEditorHost {
public:
    // The display's lyrics: the editor is filled from them and imports into them.
    [[nodiscard]] virtual TTextLyrics& EditedLyrics() = 0;
    [[nodiscard]] virtual const TSettings& EditorSettings() const = 0;
    // The song memory, or null without a player link.
    [[nodiscard]] virtual SongMemory* EditorSong() = 0;
    [[nodiscard]] virtual LogFunction EditorLog() = 0;
    [[nodiscard]] virtual int DisplayWidth() const = 0;
    // The display's own resize step (the camera's scale).
    virtual void ResizeDisplay() = 0;
    // The editor closed, whichever way: back to the lyrics.
    virtual void EditorClosed() = 0;
    // The song's sync offset, which the editor bakes into the stamps it shows.
    [[nodiscard]] virtual std::int32_t LyricDelayMs() const = 0;
    // Ok saved the stamps (the offset with them).
    virtual void StampsSaved() = 0;

protected:
    ~TimingEditorHost() = default;
};

class TimingColumn;

class TimingEditor final : public QMainWindow, public DisplayModeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimingEditor)

public:
    TimingEditor(TimingEditorHost& host, EditScene& scene);
    ~TimingEditor() override;

    // DisplayModeView: the editing mode of the display window.
    [[nodiscard]] scene::Camera* Camera() override { return scene_.Camera(); }
    // Fills the columns from the display's lyrics and shows the window.
    void Enter() override;
    void Resize() override { host_.ResizeDisplay(); }
    void Progress(double /*deltaTime*/, double /*newTime*/) override { EndOfSongGuard(); }
    void FrameUpdate() override { EditFrameUpdate(); }

    void FillFromLyrics();
    // The editing view's texts and the current line, once per frame.
    void EditFrameUpdate();
    // Near the song's end the player is paused, so it does not run into the next song.
    void EndOfSongGuard();
    // Writes both columns as a lyric file, atomically; the error text, empty on success.
    [[nodiscard]] std::string SaveLyricFile(const std::string& path);
    // Save As to the chosen path (".lrc" added where the name has no extension); the
    // error text, empty on success. Saved over the song's own file, the stamps are the
    // song's now, as with Ok.
    std::string SaveAs(const std::string& chosen);
    // Reads a lyric file into the display's lyrics (their file and song name stay) and
    // refills the columns; the error text, empty on success.
    std::string ImportLyricFile(const std::string& path);
    // Files dropped on the lyric column: the first one is imported when it is a ".txt"
    // or ".lrc" file (in any letter case); anything else is ignored.
    void DropFiles(const QList<QUrl>& files);

    [[nodiscard]] std::string SavePath();
    [[nodiscard]] int CurrentEditLine() const { return currentEditLine_; }
    [[nodiscard]] std::vector<std::string> TimingLines() const;
    [[nodiscard]] std::vector<std::string> LyricLines() const;
    [[nodiscard]] QPlainTextEdit& Timing();
    [[nodiscard]] QPlainTextEdit& Lyric() { return *lyric_; }

    // The commands of the window.
    void ActionOk();
    void ActionSaveAs();
    void ActionOpenFile();
    void ActionHelp();

    // The timing column's keys; true when the key was used.
    bool TimingKey(QKeyEvent* event);
    // The timing column's mouse: a double click seeks to the caret line's stamp, a right
    // click stamps the clicked line.
    void SeekToCaretLine();
    void StampCaretLine(bool moveDown);
    void ShowCaret();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    QWidget* BuildButtonBar();
    void LyricChanged();
    void SyncScroll(QPlainTextEdit& from, QPlainTextEdit& to);
    void ShowCurrentLine();
    void SetTimingLines(const std::vector<std::string>& lines, int caretLine);
    void NudgeCaretLine(std::int32_t deltaMs, bool andBelow);
    [[nodiscard]] std::int32_t PositionMs();
    [[nodiscard]] WindowHandle PlayerWindow();
    void ShowError(const std::string& text);

    TimingEditorHost& host_;
    EditScene& scene_;
    TimingColumn* timing_ = nullptr;
    QPlainTextEdit* lyric_ = nullptr;
    int currentEditLine_ = 0;
    bool lengthKnown_ = false;
    bool aligning_ = false;
    bool syncingScroll_ = false;
    // Where the lyric column's last change ended: the caret's place after it. An undo
    // reports its change before it moves the caret there.
    int changeEnd_ = 0;
    // Cursor minus window position at the last press on the background.
    QPoint dragOffset_;
};

}  // namespace zelvaro
