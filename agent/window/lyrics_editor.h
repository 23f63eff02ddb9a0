#pragma once
// SynEditLyrics: the agent's result editor. A plain text editor set up the way the
// agent's lyrics want it: a fixed-pitch font 13 px high (Courier New where installed,
// else the system's fixed font), typed tabs become spaces, trailing blanks are cut
// from a line when it is ended and from every line the editor hands out, and a context
// menu with exactly Cut, Copy and Paste.

#include <QPlainTextEdit>
#include <QStringList>

#include <string>

namespace zelvaro {

class LyricsEditor final : public QPlainTextEdit {
public:
    static constexpr int kTabWidth = 8;
    static constexpr int kFontPixels = 13;

    explicit LyricsEditor(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(LyricsEditor)

    // The text as lines, trailing spaces and tabs removed from each.
    [[nodiscard]] QStringList Lines() const;
    // The lines joined by CR LF, in UTF-8: what the lyric file writer takes.
    [[nodiscard]] std::string LinesText() const;

    // The context menu's actions, also used by the Edit menu.
    [[nodiscard]] QAction* CutAction() const { return cut_; }
    [[nodiscard]] QAction* CopyAction() const { return copy_; }
    [[nodiscard]] QAction* PasteAction() const { return paste_; }

    [[nodiscard]] static QString TrimTrailing(const QString& line);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* cut_;
    QAction* copy_;
    QAction* paste_;
};

}  // namespace zelvaro
