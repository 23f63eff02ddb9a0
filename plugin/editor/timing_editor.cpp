/*
 * A two-column window for timing lyrics: a read-only column of time stamps beside an editable
 * lyric column, kept to the same number of lines and scrolled together. FillFromLyrics loads both
 * from the host's lyrics, and each lyric edit runs through LyricChanged, which turns tabs and line
 * separators into spaces and line breaks and then realigns the stamps to the new line count. Keys
 * and clicks in the stamp column stamp, nudge or seek, using the song position the host reports.
 * EditFrameUpdate moves the highlighted current line and feeds the scene. Ok and Save As write
 * stamps and lyrics together; Open and drops replace the lyrics but keep the file and song names.
 */
#include "plugin/editor/timing_editor.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "plugin/core/editor/timing_lines.h"
#include "plugin/core/lyrics/lyric_offsets.h"
#include "plugin/core/lyrics/lyrics_time.h"
#include "plugin/editor/timing_column.h"
#include "shared/platform/file_io.h"
#include "shared/text/text_codec.h"

namespace zelvaro {

namespace {

// Fixed pixel width of the stamp column; the lyric column takes the rest of the row.
constexpr int kTimingWidth = 70;
constexpr int kButtonBarHeight = 35;
// Spaces a tab becomes wherever tabs enter the lyric column: on load, on typing Tab, and in
// LyricChanged.
constexpr int kTabWidth = 8;
// Background of the highlighted current line, drawn in both columns.
const QColor kCurrentLineColour(207, 232, 245);

// Both columns use this font, so their lines stand at the same heights.
QFont ColumnFont() {
    QFont font("Courier New");
    font.setPixelSize(13);
    // QFontInfo reports the family actually matched, which differs from the request when Courier
    // New is not available.
    if (QFontInfo(font).family() != "Courier New") {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The fallback gets the same 13-pixel size, so the line height does not change.
        font.setPixelSize(13);
    }
    return font;
}

// The player buttons' pictures, drawn here: a triangle, two bars, a square.
QIcon PlayerIcon(int kind) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    // Kinds 0 to 2 follow the button order Play, Pause, Stop in BuildButtonBar; any other value
    // draws the square.
    if (kind == 0) {
        const QPointF triangle[3] = {{4, 2}, {14, 8}, {4, 14}};
        p.drawPolygon(triangle, 3);
    } else if (kind == 1) {
        p.drawRect(QRectF(3, 2, 4, 12));
        p.drawRect(QRectF(9, 2, 4, 12));
    } else {
        p.drawRect(QRectF(3, 3, 10, 10));
    }
    return QIcon(pixmap);
}

// One string per text block, which is one line as the column shows it, because wrapping is off in
// both columns.
std::vector<std::string> LinesOf(const QPlainTextEdit& edit) {
    std::vector<std::string> lines;
    for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next()) {
        lines.push_back(b.text().toStdString());
    }
    return lines;
}

// Decides by suffix only, ignoring case: "song.LRC" passes, while a name with no suffix does not.
bool IsLyricFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "txt" || suffix == "lrc";
}

}  // namespace

// Builds both columns and wires their editing and scrolling to this window, then adds the button
// bar and menus; the window has no parent.
TimingEditor::TimingEditor(TimingEditorHost& host, EditScene& scene)
    : QMainWindow(nullptr), host_(host), scene_(scene) {
    setWindowTitle("Edit Lyrics");
    move(255, 158);
    resize(703, 508);

    timing_ = new TimingColumn(this);
    timing_->setFixedWidth(kTimingWidth);
    timing_->setFont(ColumnFont());
    // Handlers are given in Handlers order: keys go to TimingKey, a double click seeks to the
    // caret line, and a right click stamps that line without moving down.
    timing_->SetHandlers({[this](QKeyEvent* e) { return TimingKey(e); },
                          [this] { SeekToCaretLine(); }, [this] { StampCaretLine(false); }});

    lyric_ = new QPlainTextEdit(this);
    lyric_->setFont(ColumnFont());
    lyric_->setLineWrapMode(QPlainTextEdit::NoWrap);
    lyric_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // as the timing column
    lyric_->setTabChangesFocus(false);
    lyric_->setContextMenuPolicy(Qt::CustomContextMenu);
    lyric_->setAcceptDrops(true);
    // Filters both the lyric editor and its viewport; eventFilter treats either one as the lyric
    // column.
    lyric_->viewport()->installEventFilter(this);
    lyric_->installEventFilter(this);
    // Records where the latest change ends so that LyricChanged can find the caret's line. Changes
    // made while aligning_ is set are ignored, so they don't move that mark.
    connect(lyric_->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) {
                if (!aligning_) {
                    changeEnd_ = position + added;
                }
            });
    // LyricChanged reads changeEnd_ as set by the contentsChange handler above.
    connect(lyric_->document(), &QTextDocument::contentsChanged, this, &TimingEditor::LyricChanged);
    // A menu with only Cut, Copy and Paste replaces the editor's standard context menu.
    connect(lyric_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.addAction("Cut", lyric_, &QPlainTextEdit::cut);
        menu.addAction("Copy", lyric_, &QPlainTextEdit::copy);
        menu.addAction("Paste", lyric_, &QPlainTextEdit::paste);
        menu.exec(lyric_->mapToGlobal(at));
    });
    // The columns scroll together, line for line.
    connect(lyric_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { SyncScroll(*lyric_, *timing_); });
    // Each bar drives the other; SyncScroll's guard stops the echo from bouncing back.
    connect(timing_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { SyncScroll(*timing_, *lyric_); });
    // Also realigns the lyric column whenever the timing column asks for a repaint, not only when
    // its bar value changes.
    connect(timing_, &QPlainTextEdit::updateRequest, this,
            [this] { SyncScroll(*timing_, *lyric_); });

    auto* columns = new QWidget(this);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(timing_);
    // Stretch 1: the lyric column takes all the width beyond the stamp column's fixed width.
    row->addWidget(lyric_, 1);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(columns, 1);
    layout->addWidget(BuildButtonBar());
    setCentralWidget(central);
    BuildMenus();
}

TimingEditor::~TimingEditor() = default;

QPlainTextEdit& TimingEditor::Timing() {
    return *timing_;
}

// Three player buttons sit at the left and Ok and Cancel at the right; Escape closes the window as
// Cancel does.
QWidget* TimingEditor::BuildButtonBar() {
    auto* bar = new QWidget(this);
    bar->setFixedHeight(kButtonBarHeight);
    bar->installEventFilter(this);  // the window is dragged by its background
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 8, 8, 2);
    row->setSpacing(0);
    const char* hints[3] = {"Play", "Pause", "Stop"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QToolButton(bar);
        button->setIcon(PlayerIcon(i));
        button->setFixedSize(24, 20);
        button->setToolTip(hints[i]);
        // NoFocus, so clicking a player button leaves the keyboard focus in the column that had
        // it.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        // The index is captured by value; 0, 1 and 2 match the hints and the PlayerIcon kinds.
        connect(button, &QToolButton::clicked, this, [i] {
            i == 0 ? PlayerPlay() : i == 1 ? PlayerPause() : PlayerStop();
        });
        row->addWidget(button);
    }
    row->addStretch(1);
    auto* ok = new QPushButton("&Ok", bar);
    ok->setFixedSize(70, 25);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &TimingEditor::ActionOk);
    auto* cancel = new QPushButton("&Cancel", bar);
    cancel->setFixedSize(70, 25);
    // Cancel only closes the window: nothing is saved, and closeEvent tells the host.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(ok);
    row->addSpacing(10);
    row->addWidget(cancel);
    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    connect(escape, &QAction::triggered, this, &QWidget::close);
    addAction(escape);
    return bar;
}

void TimingEditor::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("Open..", this, &TimingEditor::ActionOpenFile);
    file->addSeparator();
    file->addAction("Save As..", this, &TimingEditor::ActionSaveAs);
    file->addSeparator();
    file->addAction("Close", this, &QWidget::close);

    // The edit commands act on the lyric column, whichever column has the focus.
    QMenu* edit = menuBar()->addMenu("&Edit");
    // These shortcuts belong to window actions. TimingColumn::event lets Ctrl keys through, so
    // they reach the lyric column even when the stamp column has the focus.
    edit->addAction("Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), lyric_, &QPlainTextEdit::undo);
    edit->addAction("Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), lyric_,
                    &QPlainTextEdit::redo);
    edit->addSeparator();
    edit->addAction("Cut", QKeySequence(Qt::CTRL | Qt::Key_X), lyric_, &QPlainTextEdit::cut);
    edit->addAction("Copy", QKeySequence(Qt::CTRL | Qt::Key_C), lyric_, &QPlainTextEdit::copy);
    edit->addAction("Paste", QKeySequence(Qt::CTRL | Qt::Key_V), lyric_, &QPlainTextEdit::paste);
    edit->addSeparator();
    edit->addAction("Select All", QKeySequence(Qt::CTRL | Qt::Key_A), lyric_,
                    &QPlainTextEdit::selectAll);

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("Lyric Editor Help..", QKeySequence(Qt::Key_F1), this,
                    &TimingEditor::ActionHelp);
}

// Reloads both columns from the host's lyrics on each entry, replacing any text left from before,
// and starts with the focus in the stamp column.
void TimingEditor::Enter() {
    FillFromLyrics();
    show();
    raise();
    activateWindow();
    timing_->setFocus();
}

void TimingEditor::FillFromLyrics() {
    const TTextLyrics& lyrics = host_.EditedLyrics();
    // The length shows "?" until EditFrameUpdate learns it from the song.
    scene_.SetLength("?");
    lengthKnown_ = false;
    scene_.ResetSongColour();
    std::vector<std::string> timing;
    QStringList text;
    for (const TLyricTextLine& line : lyrics.Lines()) {
        // The host's lyric delay is baked into each stamp shown, and saving writes the stamps as
        // shown (see SaveAs).
        timing.push_back(LyricsTimeToString(BakeLyricOffset(line.TimeMs, host_.LyricDelayMs())));
        // One block a line, as the column shows them: a paragraph separator would start
        // a block of its own and a line separator would break the line without a stamp.
        QString shown = QString::fromStdString(line.Text);
        shown.replace(QChar::ParagraphSeparator, ' ').replace(QChar::LineSeparator, ' ');
        shown.replace('\t', QString(kTabWidth, ' '));
        text << shown;
    }
    // With no lines there is one stamp at zero and the song name in brackets (e.g. "[Foo]"), so
    // each column still has one matching line.
    if (timing.empty()) {
        timing.push_back(LyricsTimeToString(0));
        text << QString::fromStdString("[" + lyrics.SongName + "]");
    }
    // aligning_ keeps this load from being handled by LyricChanged as an edit and from moving
    // changeEnd_.
    aligning_ = true;
    lyric_->setPlainText(text.join('\n'));  // the undo history goes with the old text
    aligning_ = false;
    SetTimingLines(timing, 0);
    // -1 means no current line until EditFrameUpdate finds one, so ShowCurrentLine clears the
    // marks.
    currentEditLine_ = -1;
    ShowCurrentLine();
}

std::vector<std::string> TimingEditor::TimingLines() const {
    return LinesOf(*timing_);
}

std::vector<std::string> TimingEditor::LyricLines() const {
    std::vector<std::string> lines = LinesOf(*lyric_);
    // Blanks at the ends of lines are never saved.
    for (std::string& line : lines) {
        line = std::string(text::TrimRight(line));
    }
    return lines;
}

// Replaces the stamp column's text while keeping its scroll position, puts the caret on caretLine,
// then brings the lyric column to the same position.
void TimingEditor::SetTimingLines(const std::vector<std::string>& lines, int caretLine) {
    QStringList text;
    for (const std::string& line : lines) {
        text << QString::fromStdString(line);
    }
    const int scroll = timing_->verticalScrollBar()->value();
    timing_->setPlainText(text.join('\n'));
    timing_->SetCaretLine(caretLine);
    timing_->verticalScrollBar()->setValue(scroll);
    SyncScroll(*lyric_, *timing_);
}

void TimingEditor::LyricChanged() {
    if (aligning_) {
        return;
    }
    QTextDocument& document = *lyric_->document();
    // The caret's line after the change, followed through the replacements below.
    QTextCursor changed(&document);
    // characterCount includes the closing paragraph mark, so characterCount - 1 is the last valid
    // position.
    changed.setPosition(std::clamp(changeEnd_, 0, document.characterCount() - 1));
    // Tabs become spaces, and a line separator (Shift+Enter) a real line break, with a
    // stamp of its own. Part of the change that brought them, so that one undo takes
    // both back and no tab comes back to be replaced again.
    const auto found = [&document](const QString& what, const QTextCursor& from = {}) {
        return from.isNull() ? document.find(what) : document.find(what, from);
    };
    const QString tab("\t");
    const QString lineSeparator(QChar::LineSeparator);
    // Searches first, so an edit with no tab and no separator opens no edit block.
    if (!found(tab).isNull() || !found(lineSeparator).isNull()) {
        aligning_ = true;
        QTextCursor edit(&document);
        // joinPreviousEditBlock merges these replacements into the user's last undo step.
        edit.joinPreviousEditBlock();
        for (QTextCursor at = found(tab); !at.isNull(); at = found(tab, at)) {
            // The found cursor selects the tab, so insertText replaces it with kTabWidth spaces.
            at.insertText(QString(kTabWidth, ' '));
        }
        for (QTextCursor at = found(lineSeparator); !at.isNull(); at = found(lineSeparator, at)) {
            at.insertText("\n");
        }
        edit.endEditBlock();
        aligning_ = false;
    }
    // Stamps are realigned only when the line counts differ; an edit within one line leaves them
    // as they are.
    std::vector<std::string> timing = TimingLines();
    const int lyricLines = document.blockCount();
    if (static_cast<int>(timing.size()) == lyricLines) {
        return;
    }
    // The changed line is passed as blockNumber() + 1, so a change ending in the first line passes
    // 1.
    AlignTimingLines(timing, lyricLines, changed.blockNumber() + 1);
    // The caret keeps its line, or moves up to the last stamp when lines below it were removed.
    SetTimingLines(timing, std::min(timing_->CaretLine(), static_cast<int>(timing.size()) - 1));
    ShowCurrentLine();
}

// syncingScroll_ stops the recursion: setting one bar emits valueChanged, whose handler would call
// back here in the other direction.
void TimingEditor::SyncScroll(QPlainTextEdit& from, QPlainTextEdit& to) {
    if (syncingScroll_) {
        return;
    }
    syncingScroll_ = true;
    to.verticalScrollBar()->setValue(from.verticalScrollBar()->value());
    syncingScroll_ = false;
}

// Highlights currentEditLine_ across the full width in both columns; a negative or out-of-range
// line clears the marks instead.
void TimingEditor::ShowCurrentLine() {
    for (QPlainTextEdit* column : {static_cast<QPlainTextEdit*>(timing_), lyric_}) {
        QList<QTextEdit::ExtraSelection> marks;
        const QTextBlock block = column->document()->findBlockByNumber(currentEditLine_);
        if (currentEditLine_ >= 0 && block.isValid()) {
            QTextEdit::ExtraSelection mark;
            mark.format.setBackground(kCurrentLineColour);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            mark.cursor = QTextCursor(block);
            marks << mark;
        }
        column->setExtraSelections(marks);
    }
}

// Returns 0 when the host has no song for the editor.
std::int32_t TimingEditor::PositionMs() {
    SongMemory* song = host_.EditorSong();
    return song ? song->SongPositionMs() : 0;
}

WindowHandle TimingEditor::PlayerWindow() {
    SongMemory* song = host_.EditorSong();
    return song ? song->PlayerWindow : msg::kNoWindow;
}

std::string TimingEditor::SavePath() {
    const TTextLyrics& lyrics = host_.EditedLyrics();
    return EditorSavePath(lyrics.LyricFileName, host_.EditorSettings().LyricsDir, lyrics.SongName);
}

// Recomputes the current line from the stamps and the song position, and repaints the marks only
// when that line changes; it also refreshes the scene's time, names and current text.
void TimingEditor::EditFrameUpdate() {
    const LogFunction log = host_.EditorLog();
    const int line = zelvaro::CurrentEditLine(TimingLines(), PositionMs(), log);
    if (line != currentEditLine_) {
        currentEditLine_ = line;
        ShowCurrentLine();
    }
    scene_.CentreCurrentLine(static_cast<float>(host_.DisplayWidth()) / 2);
    SongMemory* song = host_.EditorSong();
    // The song length is asked for until it is no longer -1, then kept until FillFromLyrics resets
    // it to "?".
    if (!lengthKnown_ && song && song->SongLengthMs() != -1) {
        scene_.SetLength(QString::fromStdString(LyricsTimeToString(song->SongLengthMs())));
        lengthKnown_ = true;
    }
    scene_.SetTime(QString::fromStdString(LyricsTimeToString(PositionMs())));
    scene_.SetSongName(QString::fromStdString(host_.EditedLyrics().SongName));
    scene_.SetSaveTo(QString::fromStdString(SavePath()));
    if (currentEditLine_ >= 0 && currentEditLine_ < lyric_->document()->blockCount()) {
        scene_.SetCurrentLine(lyric_->document()->findBlockByNumber(currentEditLine_).text());
    }
}

// Pauses within 100 ms of the song's end: with a length of 180000 and a position of 179950, 179900
// < 179950, so the player pauses. A length of 0 or less disables the check.
void TimingEditor::EndOfSongGuard() {
    SongMemory* song = host_.EditorSong();
    if (!song) {
        return;
    }
    const std::int32_t length = song->SongLengthMs();
    if (length > 0 && length - 100 < song->SongPositionMs()) {
        PlayerPause();
    }
}

// Polls the song first, then writes its position as the caret line's stamp; an out-of-range caret
// changes nothing.
void TimingEditor::StampCaretLine(bool moveDown) {
    if (SongMemory* song = host_.EditorSong()) {
        song->SongPoll();
    }
    std::vector<std::string> timing = TimingLines();
    const int line = timing_->CaretLine();
    if (line < 0 || line >= static_cast<int>(timing.size())) {
        return;
    }
    timing[static_cast<std::size_t>(line)] = LyricsTimeToString(PositionMs());
    const int last = static_cast<int>(timing.size()) - 1;
    // With moveDown the caret steps one line, stopping on the last: with 5 stamps and the caret on
    // 4, it stays on 4.
    SetTimingLines(timing, moveDown ? std::min(line + 1, last) : line);
    ShowCaret();
}

void TimingEditor::ShowCaret() {
    // Stamping runs down the song: the next line to stamp stays in view.
    timing_->ensureCursorVisible();
    SyncScroll(*timing_, *lyric_);
}

// Seeks the player to the caret line's stamp; SeekTarget gets the song length, or -1 when there is
// no song.
void TimingEditor::SeekToCaretLine() {
    const std::vector<std::string> timing = TimingLines();
    const int line = timing_->CaretLine();
    if (line < 0 || line >= static_cast<int>(timing.size())) {
        return;
    }
    SongMemory* song = host_.EditorSong();
    PlayerSeek(PlayerWindow(), SeekTarget(timing[static_cast<std::size_t>(line)],
                                          song ? song->SongLengthMs() : -1, host_.EditorLog()));
}

void TimingEditor::NudgeCaretLine(std::int32_t deltaMs, bool andBelow) {
    std::vector<std::string> timing = TimingLines();
    const int line = timing_->CaretLine();
    const int end = andBelow ? static_cast<int>(timing.size()) : line + 1;
    // std::max guards a caret of -1, and the size check keeps a caret past the end from touching
    // anything.
    for (int i = std::max(line, 0); i < end && i < static_cast<int>(timing.size()); ++i) {
        timing[static_cast<std::size_t>(i)] =
            NudgeStamp(timing[static_cast<std::size_t>(i)], deltaMs, host_.EditorLog());
    }
    SetTimingLines(timing, line);
}

// Returns true for each key it uses, so TimingColumn drops it; false hands the key back to the
// column, e.g. Up and Down to move the caret.
bool TimingEditor::TimingKey(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    const int key = event->key();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Return, Enter and Space stamp the line and step down; with Ctrl they seek to the
            // line instead.
            ctrl ? SeekToCaretLine() : StampCaretLine(true);
            return true;
        case Qt::Key_Left:
            // Ctrl nudges by 100 ms, and Ctrl+Alt nudges the line and all below it; without Ctrl
            // the player jumps 5 s.
            ctrl ? NudgeCaretLine(-100, alt) : PlayerBack5s(PlayerWindow());
            return true;
        case Qt::Key_Right:
            ctrl ? NudgeCaretLine(100, alt) : PlayerForward5s(PlayerWindow());
            return true;
        // X, C and V drive the player; with Ctrl the key is still consumed here, so the column
        // never acts on it.
        case Qt::Key_X:
            if (!ctrl) {
                PlayerPlay();
            }
            return true;
        case Qt::Key_C:
            if (!ctrl) {
                PlayerPause();
            }
            return true;
        case Qt::Key_V:
            if (!ctrl) {
                PlayerStop();
            }
            return true;
        default:
            break;
    }
    // Digits seek relative to the current position: 3 goes back 3000 ms, and Ctrl+3 goes forward
    // 3000 ms.
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        const std::int32_t seconds = (key - Qt::Key_0) * 1000;
        PlayerSeek(PlayerWindow(), PositionMs() + (ctrl ? seconds : -seconds));
        return true;
    }
    return false;
}

// Encodes with the lyrics' legacy charset setting and returns an empty string on success, or else
// the write error.
std::string TimingEditor::SaveLyricFile(const std::string& path) {
    const std::string text = LyricFileText(TimingLines(), LyricLines());
    const FileWriteResult written =
        WriteFileAtomically(path, text::EncodeForFile(text, host_.EditedLyrics().LegacyCharset));
    return written.ok() ? std::string() : written.error;
}

// Replaces the lyrics with the decoded file text and reloads both columns. An empty read error is
// turned into a message naming the path.
std::string TimingEditor::ImportLyricFile(const std::string& path) {
    const FileReadResult read = ReadFileBytes(path);
    if (!read.ok()) {
        return read.error.empty() ? "Cannot read \"" + path + "\"" : read.error;
    }
    TTextLyrics& lyrics = host_.EditedLyrics();
    // The lyrics take the imported lines; Ok still saves where it would have.
    const std::string fileName = lyrics.LyricFileName;
    const std::string songName = lyrics.SongName;
    lyrics.LoadFromText(text::DecodeFileBytes(read.bytes, lyrics.LegacyCharset).text);
    lyrics.LyricFileName = fileName;
    lyrics.SongName = songName;
    FillFromLyrics();
    return {};
}

void TimingEditor::DropFiles(const QList<QUrl>& files) {
    // Only the first file counts, and only a lyric or text file.
    const QUrl first = files.value(0);
    // Accepts only local files with a .txt or .lrc suffix; anything else is dropped with no
    // message.
    if (first.isLocalFile() && IsLyricFile(first.toLocalFile())) {
        const std::string error = ImportLyricFile(first.toLocalFile().toStdString());
        if (!error.empty()) {
            ShowError(error);
        }
    }
}

void TimingEditor::ShowError(const std::string& text) {
    QMessageBox::warning(this, "Edit Lyrics", QString::fromStdString(text));
}

// Saves to SavePath, tells the host the stamps are saved, then closes; on failure the window stays
// open.
void TimingEditor::ActionOk() {
    const std::string error = SaveLyricFile(SavePath());
    if (!error.empty()) {
        // Nothing is lost: the text stays here for another try or Save As.
        ShowError(error);
        return;
    }
    host_.StampsSaved();
    close();
}

// The dialog starts at the lyrics folder joined with the song name; cancelling it does nothing.
void TimingEditor::ActionSaveAs() {
    const std::filesystem::path initial =
        std::filesystem::path(host_.EditorSettings().LyricsDir) / host_.EditedLyrics().SongName;
    const QString chosen =
        QFileDialog::getSaveFileName(this, "Save As", QString::fromStdString(initial.string()),
                                     "Lyric files (*.lrc);;Text Files (*.txt);;All Files (*)");
    if (chosen.isEmpty()) {
        return;
    }
    const std::string error = SaveAs(chosen.toStdString());
    if (!error.empty()) {
        ShowError(error);
    }
}

// Saves to the chosen name after WithLyricExtension, and returns the error text, which is empty on
// success.
std::string TimingEditor::SaveAs(const std::string& chosen) {
    const std::string path = WithLyricExtension(chosen);
    std::string error = SaveLyricFile(path);
    std::error_code ec;
    // The error_code overload of equivalent returns false rather than throwing, e.g. when no file
    // exists at SavePath yet.
    if (error.empty() && std::filesystem::equivalent(path, SavePath(), ec)) {
        // The offset shown in the stamps is saved in the song's file now: kept as well,
        // the display would apply it twice.
        host_.StampsSaved();
    }
    return error;
}

void TimingEditor::ActionOpenFile() {
    const QString chosen = QFileDialog::getOpenFileName(
        this, "Open", QString::fromStdString(host_.EditorSettings().LyricsDir),
        "All Supported Files (*.txt *.lrc);;Text Files (*.txt);;Lyric Files (*.lrc);;All Files "
        "(*)");
    if (!chosen.isEmpty()) {
        const std::string error = ImportLyricFile(chosen.toStdString());
        if (!error.empty()) {
            ShowError(error);
        }
    }
}

// ZelvaroDirectory is joined by plain concatenation, so it must end with a separator.
void TimingEditor::ActionHelp() {
    const std::string file = host_.EditorSettings().ZelvaroDirectory + "Help/UsingLyricEditor.htm";
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    } else {
        ShowError("Documentation not found, please check " +
                  host_.EditorSettings().ZelvaroDirectory + "Help");
    }
}

// Serves three sources: the lyric editor and its viewport (Tab and file drops) and the button bar,
// the only other watched object (window dragging). Everything else passes on to QMainWindow.
bool TimingEditor::eventFilter(QObject* watched, QEvent* event) {
    const bool lyric = watched == lyric_ || watched == lyric_->viewport();
    if (lyric && event->type() == QEvent::KeyPress) {
        // Tab is text here, written as spaces.
        auto* key = static_cast<QKeyEvent*>(event);
        // Only an unmodified Tab is replaced; Tab with any modifier goes on to the editor.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            lyric_->insertPlainText(QString(kTabWidth, ' '));
            return true;
        }
    }
    // Drags carrying URLs are handled here instead of reaching the editor.
    if (lyric && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (drop->mimeData()->hasUrls()) {
            // DragEnter accepts any URL list; DropFiles does the filtering when the drop lands.
            if (event->type() == QEvent::DragEnter) {
                drop->acceptProposedAction();
                return true;
            }
            DropFiles(drop->mimeData()->urls());
            drop->acceptProposedAction();
            return true;
        }
    }
    // A press records the grab point relative to the window, and each move with the left button
    // held moves the window so that this point stays under the pointer.
    if (!lyric && event->type() == QEvent::MouseButtonPress) {
        dragOffset_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - pos();
    } else if (!lyric && event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) {
            move(mouse->globalPosition().toPoint() - dragOffset_);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// The host hears of the close only if no handler rejected it.
void TimingEditor::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        host_.EditorClosed();
    }
}

}  // namespace zelvaro
