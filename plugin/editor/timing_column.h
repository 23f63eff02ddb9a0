#pragma once
// The timing editor's left column: read-only time stamps with a caret but no selection.
// The right button moves the caret too; a left click puts it on column 4 of its line.
// Its keys and clicks go to the editor, which decides what they do.

#include <QPlainTextEdit>
#include <functional>

namespace zelvaro {

class TimingColumn final : public QPlainTextEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimingColumn)

public:
    struct Handlers {
        // A key; true when it was used (the column then does nothing with it).
        std::function<bool(QKeyEvent*)> key;
        std::function<void()> doubleClick;
        std::function<void()> rightClick;
    };

    explicit TimingColumn(QWidget* parent = nullptr);
    void SetHandlers(Handlers handlers) { handlers_ = std::move(handlers); }
    [[nodiscard]] int CaretLine() const { return textCursor().blockNumber(); }
    void SetCaretLine(int line, int column = 0);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    Handlers handlers_;
};

}  // namespace zelvaro
