// Every input binding of the display window: the ring buttons, the mouse in the view,
// the wheel, the keys, right-button gestures and the context menu; and moving and sizing
// the borderless window by hand. Events go to the current mode first, then to the lyrics
// view (in charge of input in every mode), then to the window's own handling here.

#include <QCursor>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>
#include <cstdlib>

#include "plugin/display/display_window.h"

namespace zelvaro {

namespace {

// How close to an edge a press starts resizing the borderless window.
constexpr int kResizeMargin = 4;
// The square in the top right corner where the close mark shows.
constexpr int kCloseCorner = 15;

// Multipliers applied once per step. One Ctrl+Shift wheel notch up, or Shift with keypad plus,
// takes a scale of 1.0 to 1.02; J and K multiply the visualization gain by 0.9 or 1.1, so K
// pressed twice takes 1.0 to 1.21.
constexpr float kScaleStepUp = 1.02f;
constexpr float kScaleStepDown = 0.98f;
constexpr float kGainStepUp = 1.1f;
constexpr float kGainStepDown = 0.9f;

}  // namespace

// Builds the ring buttons over the scene's buttons, the context menu and the signal wiring.
// displayScene_, viewer_ and scrollBar_ are used at once, so they must exist before this runs;
// settings_ and lyricsView_ are reached only later, from the callbacks.
void DisplayWindow::BuildInput() {
    ControlButtons::Environment buttons;
    // These are callbacks rather than values, so ControlButtons reads the setting and the cursor
    // at the moment it needs them.
    buttons.animate = [this] { return settings_->AnimateButtons; };
    buttons.buttonUnderCursor = [this] { return StripButtonUnderCursor(); };
    buttons_ = std::make_unique<ControlButtons>(displayScene_->Buttons(), std::move(buttons));

    contextMenu_ = new QMenu(this);
    QAction* preferences = contextMenu_->addAction("Preferences..");
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(preferences, &QAction::triggered, this, [this] { ActionPreferences(); });
    QAction* edit = contextMenu_->addAction("Edit Lyrics..");
    edit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(edit, &QAction::triggered, this, [this] { ActionEdit(); });
    contextMenu_->addSeparator();
    QAction* help = contextMenu_->addAction("Zelvaro Help..");
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [this] { ShowHelp(); });
    contextMenu_->addSeparator();
    QAction* exit = contextMenu_->addAction("E&xit");
    connect(exit, &QAction::triggered, this, [this] { ActionExit(); });
    // The keys are the window's (FormKeyDown); the menu only shows them.
    for (QAction* action : contextMenu_->actions()) {
        action->setShortcutContext(Qt::WidgetShortcut);
    }

    // The viewer reports positions in its own coordinates; the handlers map them to the window
    // wherever ring buttons and gestures need that.
    connect(viewer_, &scene::SceneViewer::MouseMoved, this, &DisplayWindow::MouseMoved);
    connect(viewer_, &scene::SceneViewer::MousePressed, this, &DisplayWindow::MousePressed);
    connect(viewer_, &scene::SceneViewer::MouseReleased, this, &DisplayWindow::MouseReleased);
    connect(viewer_, &scene::SceneViewer::MouseDoubleClicked, this,
            &DisplayWindow::MouseDoubleClicked);
    // valueChanged also fires on a programmatic setValue unless signals are blocked, so every
    // position change reaches the lyrics view.
    connect(scrollBar_, &QScrollBar::valueChanged, this,
            [this](int value) { lyricsView_->ScrollBarMoved(value); });
    // A user scroll: automatic scrolling pauses for a while after the last one.
    connect(scrollBar_, &QScrollBar::actionTriggered, this, [this](int) { PauseAutoScroll(); });
    // The scroll bar's keys are the window's keys.
    scrollBar_->installEventFilter(this);
}

bool DisplayWindow::eventFilter(QObject* watched, QEvent* event) {
    // Keys pressed while the scroll bar has focus run the window's key chain, and returning true
    // keeps the bar from also moving on arrow or page keys.
    if (watched == scrollBar_ && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    // The wheel over the bar turns the window's wheel too, not the bar by pages.
    if (watched == scrollBar_ && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Used by the ring buttons outside any mouse event, so the position comes from the global cursor
// mapped into window coordinates.
std::optional<StripButton> DisplayWindow::StripButtonUnderCursor() const {
    const QPoint p = mapFromGlobal(QCursor::pos());
    // The cursor may rest anywhere on the screen, below the window too.
    if (p.y() > height()) {
        return std::nullopt;
    }
    return StripButtonAt(p.x(), p.y(), height());
}

// Takes viewer coordinates. The corner is the 15 by 15 square at the viewer's top right, so with a
// viewer 734 wide it is x above 719 and y below 15, both strict.
bool DisplayWindow::InCloseCorner(QPointF viewPoint) const {
    return viewPoint.x() > viewer_->width() - kCloseCorner && viewPoint.y() < kCloseCorner;
}

void DisplayWindow::RunStripButton(StripButton button) {
    switch (button) {
        case StripButton::Previous:
            PlayerPrevious();
            break;
        case StripButton::Play:
            PlayerPlay();
            break;
        case StripButton::Pause:
            PlayerPause();
            break;
        case StripButton::Stop:
            PlayerStop();
            break;
        case StripButton::Next:
            PlayerNext();
            break;
    }
}

void DisplayWindow::SeekPlayer(std::int32_t ms) {
    if (env_.song) {
        PlayerSeek(env_.song->PlayerWindow, ms);
    }
}

// The order matters: ring buttons first, then the views, the gesture, the close corner, the edge
// resize and last the drag offset. The offset is recorded only when no earlier step closed the
// window or handed the press to a system resize.
void DisplayWindow::MousePressed(QMouseEvent* event) {
    const QPointF at = event->position();
    const QPoint inWindow = viewer_->mapTo(this, at.toPoint());
    // Any mouse button presses a ring button, unless the layout is about to change.
    if (settings_->ShowButtons && !relayoutTimer_.IsActive()) {
        if (const auto button = StripButtonAt(inWindow.x(), inWindow.y(), height())) {
            RunStripButton(*button);
        }
    }
    // Recorded before the views see the press, so the first move's delta is measured from the
    // press point.
    lastMouse_ = at;
    // The mode's view gets the press first and the lyrics view only if it declines. Unlike a move,
    // the press still runs the window's own handling below, whatever either view returns.
    if (!CurrentView().MouseDown(event)) {
        (void)lyricsView_->MouseDown(event);
    }
    if (event->button() == Qt::RightButton) {
        // Tracked in window coordinates, and only for the right button.
        gesture_.Start(inWindow.x(), inWindow.y());
    }
    if (InCloseCorner(at)) {
        close();
        return;
    }
    if (StartEdgeResize(event)) {
        return;
    }
    // The offset from the window's top left to the grab point, in screen coordinates; MouseMoved
    // subtracts it to keep that point under the cursor. A window at (205,141) pressed at (305,150)
    // gives (100,9).
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void DisplayWindow::MouseMoved(QMouseEvent* event) {
    const QPointF at = event->position();
    // Deltas are last minus now: moving from (100,50) to (110,45) gives dx -10 and dy 5.
    const float dx = static_cast<float>(lastMouse_.x() - at.x());
    const float dy = static_cast<float>(lastMouse_.y() - at.y());
    // Updated before any early return, so the next delta stays relative to this move even when a
    // view takes it.
    lastMouse_ = at;
    // A view that takes the move ends all handling here, including hover, dragging and gesture
    // points.
    if (CurrentView().MouseMove(event) || lyricsView_->MouseMove(event)) {
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    // The left button is tested first, so Shift with both buttons rotates. Shift may come with
    // other modifiers to rotate, but must be alone for the height drag.
    if (mods & Qt::ShiftModifier) {
        if (event->buttons() & Qt::LeftButton) {
            // dy turns the field about the camera's right axis and dx about its up axis, one
            // degree per pixel moved.
            TurnVisualization(dy, dx);
            return;
        }
        if (mods == Qt::ShiftModifier && (event->buttons() & Qt::RightButton)) {
            // An upward drag gives a positive dy, so the height grows by that many pixels; the
            // flag keeps the right-button release from opening the menu.
            visualizationHeight_ += dy;
            lyricsView_->ArrangeDisplay();
            suppressMenu_ = true;
            return;
        }
    }
    const QPoint inWindow = viewer_->mapTo(this, at.toPoint());
    buttons_->Hover(StripButtonAt(inWindow.x(), inWindow.y(), height()));
    const bool corner = InCloseCorner(at);
    // Both scenes' marks are set on every move, so the mark is right whichever mode is drawn.
    displayScene_->CloseMark().SetVisible(corner);
    editScene_->SetCloseMarkVisible(corner);

    if (gesture_.Active()) {
        gesture_.AddPoint(inWindow.x(), inWindow.y());
    }
    if ((event->buttons() & Qt::LeftButton) && !isMaximized()) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
    // The cursor becomes a vertical split over the lyrics separator and an arrow anywhere else.
    const bool overSeparator = lyricsView_->HoverAt(at.x(), at.y());
    viewer_->setCursor(overSeparator ? Qt::SplitVCursor : Qt::ArrowCursor);
}

void DisplayWindow::MouseReleased(QMouseEvent* event) {
    std::string stroke;
    // The release of any button ends an active gesture; End returns the stroke text, which is
    // empty when no stroke was recognised.
    const bool followed = gesture_.Active();
    if (followed) {
        stroke = gesture_.End();
        if (!stroke.empty()) {
            RunGesture(stroke);
        }
    }
    // Only a plain right click opens the menu: not a stroke, not after the right button
    // turned the wheel or moved the cube field.
    if (followed && event->button() == Qt::RightButton && stroke.empty() && !suppressMenu_) {
        contextMenu_->popup(event->globalPosition().toPoint());
    }
    // Cleared on every release, so a suppression covers only the press that set it.
    suppressMenu_ = false;
}

void DisplayWindow::RunGesture(const std::string& text) {
    // Gestures are off when the setting is off and in edit mode; a non-empty stroke still keeps
    // MouseReleased from opening the menu.
    if (!settings_->UseMouseGestures || mode_ == DisplayMode::Edit) {
        return;
    }
    switch (ActionForGesture(text)) {
        case GestureAction::CloseWindow:
            close();
            break;
        case GestureAction::Next:
            PlayerNext();
            break;
        case GestureAction::Previous:
            PlayerPrevious();
            break;
        case GestureAction::Play:
            PlayerPlay();
            break;
        case GestureAction::Pause:
            PlayerPause();
            break;
        case GestureAction::None:
            break;
    }
}

void DisplayWindow::MouseDoubleClicked(QMouseEvent* event) {
    const QPoint inWindow = viewer_->mapTo(this, event->position().toPoint());
    // A double click in the ring area while the buttons show is dropped, since each press there
    // already went to the ring buttons in MousePressed.
    if (settings_->ShowButtons && InStripArea(inWindow.x(), inWindow.y(), height())) {
        return;
    }
    if (!CurrentView().DoubleClick(event)) {
        (void)lyricsView_->DoubleClick(event);
    }
}

// Only a left press on a window that is not maximized and has a native handle can resize. The
// position is in viewer coordinates, and each edge within 4 px joins the set: (2,2) gives left and
// top. When the platform refuses, false lets the press go on to dragging.
bool DisplayWindow::StartEdgeResize(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || isMaximized() || windowHandle() == nullptr) {
        return false;
    }
    const QPoint p = event->position().toPoint();
    Qt::Edges edges;
    if (p.x() < kResizeMargin) {
        edges |= Qt::LeftEdge;
    }
    if (p.y() < kResizeMargin) {
        edges |= Qt::TopEdge;
    }
    // The viewer's right edge is the window's edge only while the scroll bar is hidden; with the
    // bar shown, it lies inside the window, left of the bar.
    if (p.x() >= viewer_->width() - kResizeMargin && !ScrollBarShown()) {
        edges |= Qt::RightEdge;
    }
    if (p.y() >= height() - kResizeMargin) {
        edges |= Qt::BottomEdge;
    }
    if (edges == Qt::Edges{}) {
        return false;
    }
    return windowHandle()->startSystemResize(edges);
}

void DisplayWindow::TurnVisualization(float pitchDegrees, float turnDegrees) {
    // About the camera's right and up axes, as the user sees the field.
    const scene::Mat4 view = displayScene_->Camera()->ViewMatrix();
    const float* m = view.Data();
    scene::SceneGroup& group = displayScene_->Visualization();
    group.RotateAbout({m[0], m[4], m[8]}, pitchDegrees);
    group.RotateAbout({m[1], m[5], m[9]}, turnDegrees);
}

void DisplayWindow::ScaleVisualizationBy(float factor) {
    // Multiplies the stored scale, so steps compound: two notches up from 1.0 give 1.0404.
    settings_->SetScale(settings_->Scale * factor);
}

void DisplayWindow::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A wheel that moves only sideways has no y delta and goes to the default handling.
    if (delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // A notch is 120. Fine wheels and touchpads send parts of one, a fast turn several in
    // one event: every whole notch runs the table once. A turn the other way starts
    // afresh.
    if (wheelRest_ != 0 && (wheelRest_ < 0) != (delta < 0)) {
        // With 120 to a notch: three events of 40 run one notch on the third, one event of 240
        // runs two, and 100 followed by -30 resets to -30 and runs none.
        wheelRest_ = 0;
    }
    wheelRest_ += delta;
    while (std::abs(wheelRest_) >= kWheelNotch) {
        const bool down = wheelRest_ < 0;
        // Moves the rest one notch toward zero, so a remainder keeps its sign: 250 runs two
        // notches and leaves 10.
        wheelRest_ += down ? kWheelNotch : -kWheelNotch;
        // The modifiers and buttons of this event are used for every notch it carries.
        WheelNotch(down, event->modifiers(), event->buttons());
    }
    event->accept();
}

void DisplayWindow::WheelNotch(bool down, Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    // The tests run in order: the right button wins over any modifier, and Ctrl+Shift comes before
    // Ctrl or Shift alone. With no modifier, the mode's view takes the notch, and the lyrics view
    // only if the mode's view declines.
    if (buttons & Qt::RightButton) {
        down ? PlayerVolumeDown() : PlayerVolumeUp();
        suppressMenu_ = true;
    } else if ((mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier)) {
        ScaleVisualizationBy(down ? kScaleStepDown : kScaleStepUp);
    } else if (mods & Qt::ControlModifier) {
        // Turning the wheel up makes the text larger.
        ChangeTextSize(!down);
    } else if (mods & Qt::ShiftModifier) {
        down ? PlayerVolumeDown() : PlayerVolumeUp();
    } else if (!CurrentView().WheelNotch(down)) {
        (void)lyricsView_->WheelNotch(down);
    }
}

// Returns true when it handled the key, so that keyPressEvent skips FormKeyDown.
bool DisplayWindow::DisplayKey(QKeyEvent* event) {
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_F:
            ShowFrameRate(!FrameRateShown());
            return true;
        case Qt::Key_J:
            SetVisualizationGain(VisualizationGain() * kGainStepDown);
            return true;
        case Qt::Key_K:
            SetVisualizationGain(VisualizationGain() * kGainStepUp);
            return true;
        case Qt::Key_BracketRight:
            // Each press shifts the lyric timing by kLyricOffsetStepMs, forward with ] and back
            // with [.
            AdjustLyricOffset(kLyricOffsetStepMs);
            return true;
        case Qt::Key_BracketLeft:
            AdjustLyricOffset(-kLyricOffsetStepMs);
            return true;
        case Qt::Key_Plus:
            // Only the keypad plus and minus count. The main keyboard keys return false and fall
            // through to FormKeyDown, which does nothing with them.
            if (!keypad) {
                return false;
            }
            // Shift scales the visualization; without it, the lyric text changes size.
            shift ? ScaleVisualizationBy(kScaleStepUp) : ChangeTextSize(true);
            return true;
        case Qt::Key_Minus:
            if (!keypad) {
                return false;
            }
            shift ? ScaleVisualizationBy(kScaleStepDown) : ChangeTextSize(false);
            return true;
        default:
            return false;
    }
}

void DisplayWindow::FormKeyDown(QKeyEvent* event) {
    // The keypad and group-switch bits are dropped, so the exact Alt test for F4 holds whatever
    // those flags are.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const bool ctrl = mods & Qt::ControlModifier;
    const bool player = env_.song != nullptr;
    // Without a song, the five-second seeks get kNoWindow.
    const WindowHandle playerWindow = player ? env_.song->PlayerWindow : msg::kNoWindow;
    switch (event->key()) {
        case Qt::Key_Escape:
            // Escape only restores a maximized window and otherwise does nothing.
            if (isMaximized()) {
                ToggleMaximized();
            }
            break;
        case Qt::Key_Left:
            PlayerBack5s(playerWindow);
            break;
        case Qt::Key_Right:
            PlayerForward5s(playerWindow);
            break;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const bool down = event->key() == Qt::Key_Down;
            // Plain Up and Down change the volume; with Ctrl they scroll the lyrics one step,
            // except in edit mode.
            if (!ctrl) {
                down ? PlayerVolumeDown() : PlayerVolumeUp();
            } else if (mode_ != DisplayMode::Edit) {
                lyricsView_->ScrollStep(down);
            }
            break;
        }
        // Z to B run previous, play, pause, stop and next, whatever modifiers are held.
        case Qt::Key_Z:
            PlayerPrevious();
            break;
        case Qt::Key_X:
            PlayerPlay();
            break;
        case Qt::Key_C:
            PlayerPause();
            break;
        case Qt::Key_V:
            PlayerStop();
            break;
        case Qt::Key_B:
            PlayerNext();
            break;
        case Qt::Key_F1:
            ShowHelp();
            break;
        case Qt::Key_F4:
            // Only Alt alone closes the window; plain F4 and Ctrl+Alt+F4 do nothing.
            if (mods == Qt::AltModifier) {
                close();
            }
            break;
        case Qt::Key_E:
            // This tests only the Ctrl bit, so Ctrl+Shift+E also opens the editor, and likewise
            // for P.
            if (ctrl) {
                ActionEdit();
            }
            break;
        case Qt::Key_P:
            if (ctrl) {
                ActionPreferences();
            }
            break;
        default:
            break;
    }
}

void DisplayWindow::keyPressEvent(QKeyEvent* event) {
    // The mode's view, the lyrics view, DisplayKey and FormKeyDown each get the key only when
    // every earlier one returned false.
    if (!CurrentView().KeyDown(event) && !lyricsView_->KeyDown(event) && !DisplayKey(event)) {
        FormKeyDown(event);
    }
    // Every key is used up here: none reaches the player's window behind the display.
    event->accept();
}

}  // namespace zelvaro
