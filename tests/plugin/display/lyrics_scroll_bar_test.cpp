// The display's scroll bar repaints on a value change only when the thumb moves: the
// lyrics set its value on every pixel they scroll, and most of those steps leave the
// thumb where it was.

#include <gtest/gtest.h>

#include <QEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "plugin/display/lyrics_scroll_bar.h"

namespace zelvaro {
namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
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
        Settle();
    }

    // Lets pending paints happen and starts counting afresh.
    void Settle() {
        QTest::qWait(50);
        counter_.paints = 0;
    }

    // Steps the value up by one until the thumb moves; the steps taken, or -1.
    int StepUntilThumbMoves() {
        const QRect start = bar_.Thumb();
        for (int step = 1; step < 1000; ++step) {
            bar_.setValue(bar_.value() + 1);
            if (bar_.Thumb() != start) {
                return step;
            }
        }
        return -1;
    }

    ScrollBarProbe bar_;
    PaintCounter counter_;
};

TEST_F(LyricsScrollBarTest, RepaintsOnlyWhenTheThumbMoves) {
    bar_.setValue(1000);
    Settle();
    const QRect before = bar_.Thumb();
    bar_.setValue(1001);
    QTest::qWait(50);
    ASSERT_EQ(bar_.Thumb(), before) << "the range must be wide enough for a step to hide";
    EXPECT_EQ(counter_.paints, 0) << "a step that leaves the thumb in place repaints nothing";

    ASSERT_GT(StepUntilThumbMoves(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter_.paints > 0; }, 1000))
        << "the thumb moved but the bar was not repainted";
    Settle();
    // Back to where it was painted last: nothing to repaint.
    const int at = bar_.value();
    bar_.setValue(at + 1);
    bar_.setValue(at);
    QTest::qWait(50);
    EXPECT_EQ(counter_.paints, 0);
}

TEST_F(LyricsScrollBarTest, ReachingAnEndOrChangingTheRangeRepaints) {
    bar_.setValue(1);
    Settle();
    bar_.setValue(0);  // the thumb may not move, but the bar is at its top now
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter_.paints > 0; }, 1000));

    bar_.setValue(2000);
    Settle();
    bar_.setRange(0, 2500);  // the same value, a different thumb
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter_.paints > 0; }, 1000));
}

}  // namespace
}  // namespace zelvaro
