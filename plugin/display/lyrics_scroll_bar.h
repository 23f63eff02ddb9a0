#pragma once
// The display's scroll bar. The lyrics scroll a pixel at a time, many times a second,
// and every step sets the bar's value; a plain QScrollBar repaints (and the window
// system composes) the whole bar on each of them although its thumb moves only every
// few steps. This one repaints on a value change only when what it shows changed: the
// thumb's place or size, or an end reached or left (styles draw the arrows differently
// there).

#include <QScrollBar>
#include <optional>

namespace zelvaro {

class LyricsScrollBar : public QScrollBar {
public:
    explicit LyricsScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr)
        : QScrollBar(orientation, parent) {}

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Look {
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
        friend bool operator==(const Look&, const Look&) = default;
    };
    [[nodiscard]] Look CurrentLook() const;

    // What the last paint showed; none before the first.
    std::optional<Look> painted_;
};

}  // namespace zelvaro
