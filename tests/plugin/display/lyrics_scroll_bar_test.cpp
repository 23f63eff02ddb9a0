// The display's scroll bar repaints on a value change only when the thumb moves: the
// lyrics set its value on every pixel they scroll, and most of those steps leave the
// thumb where it was.

#include <gtest/gtest.h>

#include <QEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWindow>
#include <functional>

#include "plugin/display/lyrics_scroll_bar.h"

namespace zelvaro {
namespace {

// Paints of the bar, and exposures of its window (the window system asking for a paint
// of its own, as when another test's window moves over it on a shared X server).
class PaintCounter : public QObject {
public:
    int paints = 0;
    int exposures = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        } else if (event->type() == QEvent::Expose) {
            ++exposures;
        }
        return false;
    }
};

class ScrollBarProbe : public LyricsScrollBar {
public:
    ScrollBarProbe() : LyricsScrollBar(Qt::Vertical) {}
    [[nodiscard]] QRect Thumb() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                       this);
    }
};

class LyricsScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar_.setGeometry(100, 100, 11, 300);
        // A long text: thousands of values over a track of a few hundred pixels.
        bar_.setRange(0, 5000);
        bar_.setPageStep(300);
        bar_.installEventFilter(&counter_);
        bar_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar_));
        bar_.windowHandle()->installEventFilter(&counter_);
    }

    // Waits until no paint comes for a while, then counts afresh.
    void Settle() {
        for (int i = 0; i < 40; ++i) {
            counter_.paints = 0;
            QTest::qWait(40);
            if (counter_.paints == 0) {
                return;
            }
        }
    }

    // The paints that `step` causes, from a quiet bar at `from`; a round in which the
    // window system exposed the bar is run again. -1 when every round was disturbed.
    int PaintsOf(int from, const std::function<void()>& step) {
        for (int round = 0; round < 10; ++round) {
            bar_.setValue(from);
            Settle();
            const int exposures = counter_.exposures;
            step();
            QTest::qWait(50);
            if (counter_.exposures == exposures) {
                return counter_.paints;
            }
        }
        return -1;
    }

    ScrollBarProbe bar_;
    PaintCounter counter_;
};

TEST_F(LyricsScrollBarTest, RepaintsOnlyWhenTheThumbMoves) {
    // A value one step on leaves the thumb in place: nothing to repaint.
    bar_.setValue(1000);
    const QRect before = bar_.Thumb();
    bar_.setValue(1001);
    ASSERT_EQ(bar_.Thumb(), before) << "the range must be wide enough for a step to hide";
    EXPECT_EQ(PaintsOf(1000, [&] { bar_.setValue(1001); }), 0);

    // Stepping on until the thumb moves repaints.
    int moved = -1;
    EXPECT_GT(PaintsOf(1000,
                       [&] {
                           const QRect start = bar_.Thumb();
                           while (bar_.Thumb() == start && bar_.value() < 2000) {
                               bar_.setValue(bar_.value() + 1);
                           }
                           moved = bar_.value();
                       }),
              0);
    ASSERT_GT(moved, 1001);
    ASSERT_LT(moved, 2000);

    // Away and back to where it was painted last: nothing to repaint.
    EXPECT_EQ(PaintsOf(moved,
                       [&] {
                           bar_.setValue(moved + 1);
                           bar_.setValue(moved);
                       }),
              0);
}

TEST_F(LyricsScrollBarTest, ReachingAnEndOrChangingTheRangeRepaints) {
    // The thumb may not move, but the bar is at its top now.
    EXPECT_GT(PaintsOf(1, [&] { bar_.setValue(0); }), 0);
    // The same value, a different thumb.
    EXPECT_GT(PaintsOf(2000, [&] { bar_.setRange(0, bar_.maximum() == 2500 ? 5000 : 2500); }), 0);
}

}  // namespace
}  // namespace zelvaro
