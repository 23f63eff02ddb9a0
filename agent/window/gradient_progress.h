#pragma once
// The agent's progress bar: a vertical gradient from green to yellow filling a black
// bar, and a white caption drawn pushed into it ("[%d%%]" of the position unless the
// caller sets another one, such as the bytes of a page of unknown size).

#include <QString>
#include <QWidget>

namespace zelvaro {

class GradientProgress final : public QWidget {
public:
    explicit GradientProgress(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(GradientProgress)

    // Position 0..100 (clamped) and its caption; an empty caption means "[<pos>%]".
    void SetProgress(int position, const QString& caption = {});
    [[nodiscard]] int Position() const { return position_; }
    [[nodiscard]] const QString& Caption() const { return caption_; }

    // "[<percent>%]", the caption pattern "[%d%%]" filled in.
    [[nodiscard]] static QString PercentCaption(int percent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int position_ = 0;
    QString caption_;
};

}  // namespace zelvaro
