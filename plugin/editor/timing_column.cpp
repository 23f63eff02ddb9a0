#include "plugin/editor/timing_column.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>

namespace zelvaro {

TimingColumn::TimingColumn(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // A caret to move with the keys, but nothing to select.
    setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there, in both columns: a bar in one only would make the views differ in
    // height, and their lines would no longer stand side by side at the end.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void TimingColumn::SetCaretLine(int line, int column) {
    QTextBlock block = document()->findBlockByNumber(std::max(0, line));
    if (!block.isValid()) {
        block = document()->lastBlock();
    }
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                        std::min(column, std::max(0, block.length() - 1)));
    setTextCursor(cursor);
}

bool TimingColumn::event(QEvent* event) {
    // The window's shortcuts (cut, copy, paste, undo...) win over the column's own
    // handling of those keys: they act on the lyric column.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            event->ignore();
            return false;
        }
    }
    return QPlainTextEdit::event(event);
}

void TimingColumn::keyPressEvent(QKeyEvent* event) {
    if (handlers_.key && handlers_.key(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TimingColumn::mousePressEvent(QMouseEvent* event) {
    const QTextCursor at = cursorForPosition(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        SetCaretLine(at.blockNumber(), 4);
    } else if (event->button() == Qt::RightButton) {
        SetCaretLine(at.blockNumber(), at.positionInBlock());
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void TimingColumn::mouseMoveEvent(QMouseEvent* event) {
    event->accept();  // no selection by dragging
}

void TimingColumn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && handlers_.rightClick) {
        handlers_.rightClick();
    }
    event->accept();
}

void TimingColumn::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && handlers_.doubleClick) {
        handlers_.doubleClick();
    }
    event->accept();
}

}  // namespace zelvaro
