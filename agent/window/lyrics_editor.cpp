/*
 * Implements the lyrics editor. The constructor picks the font, turns off wrapping, sets tab stops
 * eight spaces wide and creates the three clipboard actions shared by the context menu and the
 * Edit menu. Lines walks the document's blocks and trims each one with TrimTrailing, and LinesText
 * joins the results with CR LF. When the editor is writable, keyPressEvent intercepts Tab and
 * Enter, and every other key goes to the base class.
 */
#include "agent/window/lyrics_editor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>

namespace zelvaro {
namespace {

QFont EditorFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(LyricsEditor::kFontPixels);
    font.setStyleHint(QFont::Monospace);
    // QFontInfo reports the family that was actually matched. A different name means Courier New
    // is not installed.
    if (QFontInfo(font).family() != font.family()) {
        // Not installed: the desktop's own fixed-pitch font.
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The size is set again because the system fixed font comes with its own size.
        font.setPixelSize(LyricsEditor::kFontPixels);
    }
    return font;
}

}  // namespace

LyricsEditor::LyricsEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setFont(EditorFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops are measured in pixels. Eight space widths equal eight columns in a fixed-pitch
    // font.
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * kTabWidth);

    cut_ = new QAction(tr("Cut"), this);
    copy_ = new QAction(tr("Copy"), this);
    paste_ = new QAction(tr("Paste"), this);
    connect(cut_, &QAction::triggered, this, &QPlainTextEdit::cut);
    connect(copy_, &QAction::triggered, this, &QPlainTextEdit::copy);
    connect(paste_, &QAction::triggered, this, &QPlainTextEdit::paste);
}

QString LyricsEditor::TrimTrailing(const QString& line) {
    qsizetype end = line.size();
    // Only spaces and tabs are cut, so a line of nothing but blanks trims to an empty string.
    while (end > 0 && (line[end - 1] == QLatin1Char(' ') || line[end - 1] == QLatin1Char('\t'))) {
        --end;
    }
    return line.left(end);
}

QStringList LyricsEditor::Lines() const {
    QStringList lines;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        lines << TrimTrailing(block.text());
    }
    // An empty editor holds one empty block: no lines at all.
    if (lines.size() == 1 && lines.front().isEmpty()) {
        lines.clear();
    }
    return lines;
}

std::string LyricsEditor::LinesText() const {
    return Lines().join(QStringLiteral("\r\n")).toStdString();
}

void LyricsEditor::keyPressEvent(QKeyEvent* event) {
    // Only an unmodified Tab is handled here. Shift+Tab and other combinations go to the base
    // class.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && !isReadOnly()) {
        // Spaces up to the next tab stop.
        QTextCursor cursor = textCursor();
        const int column = cursor.positionInBlock();
        // Pads to the next multiple of eight: at column 5 it inserts 3 spaces, and at column 8 a
        // full 8.
        cursor.insertText(QString(kTabWidth - column % kTabWidth, QLatin1Char(' ')));
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly()) {
        // The line being ended loses its trailing blanks (those before the caret).
        QTextCursor cursor = textCursor();
        // Everything up to endEditBlock is one edit block, so a single undo restores both the
        // blanks and the line break.
        cursor.beginEditBlock();
        // Any selection is deleted first, as a plain Enter would, so the blanks are measured where
        // the new line actually starts.
        cursor.removeSelectedText();
        const QString before = cursor.block().text().left(cursor.positionInBlock());
        const qsizetype blanks = before.size() - TrimTrailing(before).size();
        for (qsizetype i = 0; i < blanks; ++i) {
            cursor.deletePreviousChar();
        }
        cursor.insertBlock();
        cursor.endEditBlock();
        // The moves were made on a copy of the cursor, so they only reach the editor's caret once
        // it is set back.
        setTextCursor(cursor);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LyricsEditor::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(cut_);
    menu.addAction(copy_);
    menu.addAction(paste_);
    menu.exec(event->globalPos());
}

}  // namespace zelvaro
