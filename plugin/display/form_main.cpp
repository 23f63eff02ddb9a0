/*
 * TFormMain is the borderless lyrics window. It builds the lyrics and edit scenes, a viewer and a
 * scroll bar, its timers, and a message window through which the agent answers. Mouse, key, wheel,
 * resize and scroll events go to handler callbacks that SetDisplayMode installs for the current
 * mode, and FrameTick drives the cadencer, which runs that mode's per-frame progress. On first
 * show, FormShow loads the settings, may start the agent and enters lyrics mode. Each song change
 * runs LoadSongLyrics, which either builds lines from the lyrics found or shows the song name and
 * asks the agent; agent statuses that arrive through HandleMessage can reload the lyrics.
 */
#include "plugin/display/form_main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShowEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <exception>
#include <filesystem>

#include "plugin/core/lookup/lyrics_lookup.h"
#include "plugin/core/lookup/song_name.h"
#include "plugin/display/display_text_no_timestamp.h"
#include "shared/agentlink/handshake.h"
#include "shared/platform/process.h"
#include "shared/platform/tick_counter.h"

namespace zelvaro {

using scene::Color;
using scene::HudAlignment;
using scene::HudText;

namespace {

// LayoutChildren narrows the viewer by this width while the bar is shown.
constexpr int kScrollBarWidth = 11;
// How close to an edge a press starts resizing the borderless window.
constexpr int kResizeMargin = 4;
// FrameTick polls the song only when more than this many milliseconds have passed since the last
// poll.
constexpr std::uint32_t kPollIntervalMs = 100;
constexpr int kShowNormal = 5;  // the show mode the agent is started with

// Used for the edit labels and the downloading status; kValueColor colours the edit values.
const Color kLabelColor{0.55f, 0.47f, 0.14f, 1};
const Color kValueColor{0.45f, 0.45f, 0.45f, 1};

HudText* AddText(scene::SceneObject& parent, const char* name, const QString& text,
                 const std::shared_ptr<scene::BitmapFont>& font, float x, float y) {
    auto* hud = parent.AddNewChild<HudText>(name);
    hud->SetText(text);
    hud->SetFont(font);
    hud->SetPosition({x, y, 0});
    return hud;
}

// Installed in the constructor as the user-message handler; each kind opens a modal box with no
// parent window, and any other kind shows nothing.
void ShowMessageBox(const UserMessage& message) {
    const QString caption = QString::fromStdString(message.caption);
    const QString text = QString::fromStdString(message.text);
    switch (message.kind) {
        case MessageKind::Information:
            QMessageBox::information(nullptr, caption, text);
            break;
        case MessageKind::Warning:
            QMessageBox::warning(nullptr, caption, text);
            break;
        case MessageKind::Error:
            QMessageBox::critical(nullptr, caption, text);
            break;
    }
}

}  // namespace

// The order of steps matters. The viewer and bar must exist before LayoutChildren, the fonts
// before the scenes that use them, and the message window before the agent link that takes its
// handle; FormCreate runs last, with all of them in place.
TFormMain::TFormMain(FormMainEnvironment environment)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      GLCadencer1(&GLSceneTextNoTimestamp),
      env_(std::move(environment)),
      log_(TPluginLog::FilePathIn(env_.pluginsDirectory)) {
    messageBoxes_ = std::make_unique<ScopedUserMessageHandler>(&ShowMessageBox);
    setWindowTitle("Zelvaro");
    // Closing does not delete the widget, so its owner decides when it goes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    move(205, 141);
    resize(745, 326);

    GLSceneViewerMain = new scene::SceneViewer(this);
    GLSceneViewerMain->SetVSync(true);
    GLSceneViewerMain->SetBackgroundColor({0, 0, 0, 1});
    GLSceneViewerMain->setCursor(Qt::ArrowCursor);
    GLSceneViewerMain->setMouseTracking(true);
    JvScrollBar1 = new QScrollBar(Qt::Vertical, this);
    JvScrollBar1->setFixedWidth(kScrollBarWidth);
    SyncScrollBarWidget();
    LayoutChildren();

    GLWindowsBitmapFontTextNoTimestamp = scene::BitmapFont::Create("Lucida Console", 25);
    GLWindowsBitmapFontNoTimestampExit = scene::BitmapFont::Create("Comic Sans MS", 11);
    GLWindowsBitmapFontDownloading = scene::BitmapFont::Create("Verdana", 11);
    BuildDisplayScene();
    BuildEditScene();

    // Each timer is parented to the window. A null handler leaves the timeout unconnected, as for
    // TimerAllowScroll, whose timeout does nothing; the user-scroll handler only restarts it.
    const auto makeTimer = [this](int ms, bool singleShot, void (TFormMain::*handler)()) {
        auto* timer = new QTimer(this);
        timer->setInterval(ms);
        timer->setSingleShot(singleShot);
        if (handler) {
            connect(timer, &QTimer::timeout, this, handler);
        }
        return timer;
    };
    TimerHideDownlaodLabel = makeTimer(2000, true, &TFormMain::TimerHideDownlaodLabelTimer);
    // Single shot of 80 ms: the resize handler runs once, 80 ms after the last start, as after
    // FormShow and ToggleMaximized.
    TimerResizeEvent = makeTimer(80, true, &TFormMain::TimerResizeEventTimer);
    TimerAllowScroll = makeTimer(2000, true, nullptr);
    TimerUpdateFPS = makeTimer(1000, false, &TFormMain::TimerUpdateFPSTimer);

    // Each viewer signal goes to the current mode's handler, if one is set.
    connect(GLSceneViewerMain, &scene::SceneViewer::MouseMoved, this, [this](QMouseEvent* e) {
        if (onMouseMove_) {
            onMouseMove_(e);
        }
    });
    connect(GLSceneViewerMain, &scene::SceneViewer::MousePressed, this, [this](QMouseEvent* e) {
        // A press on an edge starts a system resize, and the mode never sees that press.
        if (StartEdgeResize(e)) {
            return;
        }
        if (onMouseDown_) {
            onMouseDown_(e);
        }
    });
    connect(GLSceneViewerMain, &scene::SceneViewer::MouseDoubleClicked, this,
            [this](QMouseEvent* e) {
                if (onDoubleClick_) {
                    onDoubleClick_(e);
                }
            });
    // Widget moves go into the ScrollBar model; updates made from the model block the widget's
    // signals, so they do not loop back through here.
    connect(JvScrollBar1, &QScrollBar::valueChanged, this, &TFormMain::OnScrollBarMoved);
    connect(JvScrollBar1, &QScrollBar::actionTriggered, this, [this](int) {
        // A user scroll: automatic scrolling pauses for two seconds after the last one.
        TimerAllowScroll->stop();
        TimerAllowScroll->start();
    });

    auto created =
        msg::CreateWindow(kWindowClass, [this](const msg::Message& m) { return HandleMessage(m); });
    // A failed message window is logged, but construction goes on and the agent link then gets
    // kNoWindow.
    if (!created.window) {
        AddToLog("TFormMain.FormCreate", "cannot create the message window: " + created.message);
    }
    messageWindow_ = std::move(created.window);
    agent_ = std::make_unique<AgentLink>(MessageWindowHandle());

    FormCreate();
}

TFormMain::~TFormMain() {
    // FormDestroy: no more messages or song changes reach a window that is going.
    messageWindow_.reset();
    if (env_.song) {
        env_.song->SetSongChangeCallback({});
    }
    GLCadencer1.SetOnProgress({});
    // The view goes before the scenes it draws.
    delete GLSceneViewerMain;
    // Deleting the child also removes it from the window's children, so QWidget's destructor does
    // not delete it a second time.
    GLSceneViewerMain = nullptr;
    display_.reset();
}

// This is kNoWindow when the message window could not be created.
msg::WindowHandle TFormMain::MessageWindowHandle() const {
    return messageWindow_ ? messageWindow_->Handle() : msg::kNoWindow;
}

void TFormMain::BuildDisplayScene() {
    scene::SceneObject& root = GLSceneTextNoTimestamp.Root();
    GLDummyCubeVisualization = root.AddNewChild<scene::SceneGroup>("GLDummyCubeVisualization");
    GLDummyCubeVisualization->SetTagFloat(75);
    GLLightSource1 = root.AddNewChild<scene::LightSource>("GLLightSource1");
    GLLightSource1->SetPosition({0, -20, 50});
    GLLightSource1->SetConstantAttenuation(1);
    GLLightSource1->SetSpotCutOff(180);
    GLDummyCubeTextNoTimestamp = root.AddNewChild<scene::SceneGroup>("GLDummyCubeTextNoTimestamp");

    GLHUDTextNoTimestampContainer = AddText(root, "GLHUDTextNoTimestampContainer", {},
                                            GLWindowsBitmapFontTextNoTimestamp, 200, 0);
    GLHUDTextNoTimestampContainer->SetAlignment(HudAlignment::Center);
    GLHUDTextNoTimestampContainer->SetLayout(scene::HudLayout::Top);
    GLHUDTextNoTimestampExit =
        AddText(root, "GLHUDTextNoTimestampExit", "X", GLWindowsBitmapFontNoTimestampExit, 0, -3);
    GLHUDTextNoTimestampExit->SetVisible(false);
    GLHUDTextNoTimestampFPS =
        AddText(root, "GLHUDTextNoTimestampFPS", "FPS:", GLWindowsBitmapFontNoTimestampExit, 0, -3);
    GLHUDTextNoTimestampFPS->SetVisible(false);
    // The downloading status. Its tag is 1 while a request to the agent is open, and only then
    // does AgentStatus write the agent's text into it.
    GLHUDTextNoTimestampDownloading = AddText(root, "GLHUDTextNoTimestampDownloading", {},
                                              GLWindowsBitmapFontDownloading, 2, 280);
    GLHUDTextNoTimestampDownloading->SetModulateColor(kLabelColor);
    GLHUDTextNoTimestampSeperator = AddText(root, "GLHUDTextNoTimestampSeperator", "___",
                                            GLWindowsBitmapFontNoTimestampExit, 233, 180);
    GLHUDTextNoTimestampSeperator->SetAlignment(HudAlignment::Center);
    // SeparatorDistance reads this tag float, so the separator distance starts at 162.
    GLHUDTextNoTimestampSeperator->SetTagFloat(162);
    GLDummyCubeButtons = root.AddNewChild<scene::SceneGroup>("GLDummyCubeButtons");

    // An orthographic camera 100 units out on z, aimed at the text group; FormResize sets its
    // scene scale.
    GLCameraTextNoTimestamp = root.AddNewChild<scene::Camera>("GLCameraTextNoTimestamp");
    GLCameraTextNoTimestamp->SetStyle(scene::CameraStyle::Orthogonal);
    GLCameraTextNoTimestamp->SetPosition({0, 0, 100});
    GLCameraTextNoTimestamp->SetDepthOfView(1000);
    GLCameraTextNoTimestamp->SetFocalLength(50);
    GLCameraTextNoTimestamp->SetTarget(GLDummyCubeTextNoTimestamp);
}

// Builds the same layout as EditScene, held here in named members; pair fills the label and value
// pointers through its reference parameters.
void TFormMain::BuildEditScene() {
    scene::SceneObject& root = GLSceneEdit.Root();
    GLLightSourceEdit = root.AddNewChild<scene::LightSource>("GLLightSourceEdit");
    GLLightSourceEdit->SetPosition({0, 0, 20});
    GLLightSourceEdit->SetConstantAttenuation(1);
    GLLightSourceEdit->SetSpotCutOff(180);
    GLDummyCubeEdit = root.AddNewChild<scene::SceneGroup>("GLDummyCubeEdit");
    GLDummyCubeEdit->SetShowAxes(true);

    const auto& small = GLWindowsBitmapFontNoTimestampExit;
    GLHUDTextEditLabel = AddText(root, "GLHUDTextEditLabel", "Edit Lyrics", small, 5, 2);
    GLHUDTextEditLabel->SetModulateColor({0.71f, 0.65f, 0.26f, 1});
    const auto pair = [&](const char* labelName, const char* label, const char* valueName, float y,
                          HudText*& labelText, HudText*& valueText) {
        labelText = AddText(root, labelName, label, small, 20, y);
        labelText->SetModulateColor(kLabelColor);
        valueText = AddText(root, valueName, "?", small, 90, y);
        valueText->SetModulateColor(kValueColor);
    };
    pair("GLHUDTextEditSongNameLabel", "Song Name:", "GLHUDTextEditSong", 16,
         GLHUDTextEditSongNameLabel, GLHUDTextEditSong);
    pair("GLHUDTextEditSaveToLabel", "Save To:", "GLHUDTextEditSaveTo", 30,
         GLHUDTextEditSaveToLabel, GLHUDTextEditSaveTo);
    pair("GLHUDTextLengthLabel", "Length:", "GLHUDTextLength", 45, GLHUDTextLengthLabel,
         GLHUDTextLength);
    pair("GLHUDTextEditTimeLabel", "Time:", "GLHUDTextEditTime", 60, GLHUDTextEditTimeLabel,
         GLHUDTextEditTime);
    GLHUDTextEditLyricLyrics = AddText(root, "GLHUDTextEditLyricLyrics", "Lyrics",
                                       GLWindowsBitmapFontTextNoTimestamp, 0, 85);
    GLHUDTextEditLyricLyrics->SetAlignment(HudAlignment::Center);
    GLHUDTextEditLyricLyrics->SetModulateColor({0.75f, 0.75f, 0.75f, 1});
    GLHUDTextEditExit = AddText(root, "GLHUDTextEditExit", "X", small, 0, -3);
    GLHUDTextEditExit->SetVisible(false);

    GLCameraEdit = root.AddNewChild<scene::Camera>("GLCameraEdit");
    GLCameraEdit->SetStyle(scene::CameraStyle::Perspective);
    GLCameraEdit->SetPosition({0, 0, 4});
    GLCameraEdit->SetDepthOfView(1000);
    GLCameraEdit->SetFocalLength(50);
    GLCameraEdit->SetTarget(GLDummyCubeEdit);
}

void TFormMain::FormCreate() {
    settings_ = std::make_unique<TSettings>(*this, log_.Sink());
    mp3Tag_ = std::make_unique<TMp3Tag>(log_.Sink());
    display_ = std::make_unique<TDisplayTextNoTimestamp>(*this);
    // kModeCreated matches neither mode, so the first SetDisplayMode(kModeLyrics) is not skipped
    // as a repeat and does install the handlers.
    displayMode_ = kModeCreated;
    if (env_.song) {
        env_.song->PlayerWindow = FindPlayerWindow();
        // A new song clears the remembered agent answer, so its lyrics may be asked for afresh.
        env_.song->SetSongChangeCallback([this] {
            agentAnsweredFor_.clear();
            LoadSongLyrics();
        });
    }
    // Builds the visualization at radius 3; nothing is added to the group unless
    // OnBuildVisualization is set.
    RebuildVisualization(3);
}

void TFormMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow runs on the first show only; later shows after a hide skip it.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void TFormMain::FormShow() {
    // The settings are read from disk here, on first show, and not at construction.
    settings_->LoadFromFile(env_.pluginsDirectory);
    if (settings_->SearchInternet) {
        // The path is plain concatenation, so ZelvaroDirectory must end with a separator.
        const std::string agent = settings_->ZelvaroDirectory + "ZelvaroAgent";
        std::error_code ec;
        if (std::filesystem::is_regular_file(agent, ec)) {
            // Quoted, so that a folder name with blanks stays one argument.
            if (!StartProgram("\"" + agent + "\"", kShowNormal)) {
                AddToLog("TFormMain.FormShow", "cannot start " + agent);
            }
            // The agent opens its window as it starts; the lyrics stay in front.
            QTimer::singleShot(0, this, [this] { raise(); });
        }
    }
    SetDisplayMode(kModeLyrics);
    // The resize handler then runs 80 ms later, with the lyrics mode's handler in place.
    TimerResizeEvent->start();
}

// Returns false and changes nothing when the mode is already current; any mode other than lyrics
// or edit is only recorded.
bool TFormMain::SetDisplayMode(std::uint8_t mode) {
    if (mode == displayMode_) {
        return false;
    }
    if (mode == kModeLyrics) {
        GLSceneViewerMain->SetCamera(GLCameraTextNoTimestamp);
        TDisplayTextNoTimestamp* d = display_.get();
        // The handlers capture the raw display pointer, which stays valid while display_ lives.
        onMouseMove_ = [d](QMouseEvent* e) { d->MouseMove(e); };
        onMouseDown_ = [d](QMouseEvent* e) { d->MouseDown(e); };
        onDoubleClick_ = [d](QMouseEvent* e) { d->DoubleClick(e); };
        onResize_ = [d] { d->ArrangeDisplay(); };
        onWheel_ = [d](QWheelEvent* e) { d->MouseWheel(e); };
        onKeyDown_ = [d](QKeyEvent* e) { d->KeyDown(e); };
        onScrollChange_ = [d] { d->ScrollBarChanged(); };
        GLCadencer1.SetOnProgress([d](double dt, double t) { d->DisplayProgress(dt, t); });
    } else if (mode == kModeEdit) {
        // Only the resize handler and the cadencer progress are replaced here; the mouse, wheel,
        // key and scroll handlers keep whatever lyrics mode installed.
        GLSceneViewerMain->SetCamera(GLCameraEdit);
        onResize_ = [this] {
            if (OnEditResize) {
                OnEditResize();
            }
        };
        GLCadencer1.SetOnProgress([this](double dt, double t) {
            if (OnEditProgress) {
                OnEditProgress(dt, t);
            }
        });
        // OnEditEnter runs before displayMode_ changes, so during it the old mode is still
        // current.
        if (OnEditEnter) {
            OnEditEnter();
        }
    }
    displayMode_ = mode;
    return true;
}

void TFormMain::FrameTick() {
    const std::uint32_t now = GetTickCount();
    // Unsigned subtraction stays right across the tick counter's wrap: with last 0xFFFFFFF0 and
    // now 0x50 the difference is 96, which is not over 100, so there is no poll.
    if (env_.song && now - LastPollTick > kPollIntervalMs) {
        LastPollTick = now;
        env_.song->SongPoll();
    }
    // The cadencer advances the mode's progress handler first; the visualization and edit frame
    // hooks run after it.
    GLCadencer1.Progress();
    if (settings_->ShowVisualization && OnVisualizationUpdate) {
        OnVisualizationUpdate();
    }
    if (displayMode_ == kModeEdit && OnEditFrameUpdate) {
        OnEditFrameUpdate();
    }
}

void TFormMain::LoadSongLyrics() {
    // A reentrant call waits for the current one to finish; the deferred call reruns the whole
    // load for the song current at that time.
    if (inSongChange_) {
        // An agent answer that arrived while this step waited on a send: run it after.
        QTimer::singleShot(0, this, [this] { LoadSongLyrics(); });
        return;
    }
    inSongChange_ = true;
    const std::string fileName = env_.song ? env_.song->CurrentSongFileName() : std::string();
    const std::string title = env_.song ? env_.song->CurrentSongTitle() : std::string();
    // In edit mode nothing is loaded: the song label turns to red 0.45 when it names the playing
    // song, and to 0.7 otherwise.
    if (displayMode_ == kModeEdit) {
        const std::string name =
            GetSongName(*mp3Tag_, fileName, title, settings_->ExcludeTextInBrackets);
        Color color = GLHUDTextEditSong->ModulateColor();
        color.r = GLHUDTextEditSong->Text() == QString::fromStdString(name) ? 0.45f : 0.7f;
        GLHUDTextEditSong->SetModulateColor(color);
    } else {
        LyricsLookupOptions options;
        options.LyricsDir = settings_->LyricsDir;
        options.IncludeSubDirecoriesInSearch = settings_->IncludeSubDirecoriesInSearch;
        options.SearchID3v2 = settings_->SearchID3v2;
        options.SearchLyrics3 = settings_->SearchLyrics3;
        options.ExcludeTextInBrackets = settings_->ExcludeTextInBrackets;
        bool found = false;
        // A lookup that throws is logged and leaves the lines empty; found stays false, so the
        // song name is shown instead.
        try {
            found = LoadForCurrentSong(lyrics_, *mp3Tag_, lyricIndex_, options, fileName, title);
        } catch (const std::exception& e) {
            AddToLog("TFormMain.LoadSongLyrics", e.what());
            lyrics_.ClearLines();
        }
        if (found) {
            GLHUDTextNoTimestampDownloading->SetVisible(false);
            display_->BuildLines();
            // Tag 0 stops later agent statuses from rewriting the label.
            GLHUDTextNoTimestampDownloading->SetTag(0);
        } else {
            const std::string name =
                GetSongName(*mp3Tag_, fileName, title, settings_->ExcludeTextInBrackets);
            // Two lines stamped 00:00, the song name and an empty one, which are then marked as
            // having no timestamps.
            lyrics_.LoadFromText("\r\n[00:00]" + name + "\r\n" + "[00:00]" + "\r\n" + "\r\n");
            lyrics_.HasTimestamps = false;
            display_->BuildLines();
            // Once the agent has answered "Done" for this song, asking again would only
            // repeat the same web search for as long as the song plays (its file could
            // not be saved, or is saved where this lookup does not look).
            if (settings_->SearchInternet && name != agentAnsweredFor_) {
                AskAgent();
            }
        }
    }
    setWindowTitle(QString::fromStdString(title));
    // Reruns the layout and the resize handler for the new lines.
    NudgeWidth();
    inSongChange_ = false;
}

// True only while the label is visible and reads exactly kAgentNotRunning.
bool TFormMain::ShowsAgentNotRunning() const {
    const HudText& label = *GLHUDTextNoTimestampDownloading;
    return label.Visible() && label.Text() == QLatin1StringView(kAgentNotRunning);
}

void TFormMain::AskAgent() {
    HudText& label = *GLHUDTextNoTimestampDownloading;
    // The label is opened to agent statuses before the send, since an answer can arrive while the
    // send waits.
    label.SetTag(1);
    const bool delivered =
        agent_->DeliverToAgent(lyrics_.SongName, [this] { return ShowsAgentNotRunning(); });
    // A delivered request shows the downloading text, unless the label already shows the
    // connection error.
    if (delivered) {
        if (label.Text() != QLatin1StringView(kErrorConnecting)) {
            label.SetText(QString::fromLatin1(kDownloading));
            label.SetVisible(true);
        }
    } else if (!ShowsAgentNotRunning()) {
        label.SetText(QString::fromLatin1(kAgentNotRunning));
        label.SetVisible(true);
        TimerHideDownlaodLabel->start();
    }
}

// Here is what happens on "Done". The label hides in two seconds, the song is remembered and the
// lyrics reload. If they are still not found, the name now equals agentAnsweredFor_, so the agent
// is not asked again.
void TFormMain::AgentStatus(const std::string& text) {
    HudText& label = *GLHUDTextNoTimestampDownloading;
    if (label.Tag() == 1) {
        label.SetText(QString::fromStdString(text));
    }
    if (text == "Done") {
        TimerHideDownlaodLabel->start();
        agentAnsweredFor_ = lyrics_.SongName;
        LoadSongLyrics();
    } else if (text == "Not Found" || text == kErrorConnecting) {
        TimerHideDownlaodLabel->start();
    }
}

msg::MessageReply TFormMain::HandleMessage(const msg::Message& m) {
    // Agent replies and WM_COPYDATA statuses go to the agent link; any other message returns 0.
    if (m.msg == agentlink::kReplyMessage) {
        return agent_->OnAgentReply(m.wParam, m.lParam);
    }
    if (m.msg == msg::WM_COPYDATA) {
        return agent_->OnAgentStatus(m.msg, m.payload,
                                     [this](const std::string& text) { AgentStatus(text); });
    }
    return 0;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // closing_ makes FormClose run only once, even when several close events arrive; each event is
    // accepted.
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    event->accept();
}

void TFormMain::FormClose() {
    // The close command is sent only when the setting asks for it, and whether it was delivered is
    // ignored.
    if (settings_->CloseZelvaroAgentOnExit) {
        (void)agent_->DeliverToAgent(agentlink::kCloseCommand,
                                     [this] { return ShowsAgentNotRunning(); });
    }
    const std::string sitesError = settings_->SaveSettings();
    // A non-empty result from saving is shown to the user as a warning.
    if (!sitesError.empty()) {
        ShowUserMessage(MessageKind::Warning, "Zelvaro", sitesError);
    }
    if (env_.postQuit) {
        env_.postQuit();
    }
}

void TFormMain::ShowHelp() {
    const std::string file = HelpFileName();
    std::error_code ec;
    // Because this is the error_code overload, it does not throw: an error counts as a missing
    // file.
    if (std::filesystem::is_regular_file(file, ec)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    } else {
        ShowUserMessage(MessageKind::Warning, "Zelvaro",
                        "Documentation not found, please check Winamp/Zelvaro/help");
    }
}

std::string TFormMain::HelpFileName() const {
    // Concatenated as is, like the agent path.
    return settings_->ZelvaroDirectory + "Help/index.htm";
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The children are laid out before the mode's handler runs, so the handler sees the new viewer
    // size.
    LayoutChildren();
    if (onResize_) {
        onResize_();
    }
}

// Does the same work without a resize event, for the resize timer and NudgeWidth.
void TFormMain::RunResizeHandler() {
    LayoutChildren();
    if (onResize_) {
        onResize_();
    }
}

void TFormMain::LayoutChildren() {
    // The viewer takes the width left of the bar: a window 745 wide gives 734 with the bar shown,
    // and std::max keeps it at 0 in a window narrower than 11. The bar is always placed at the
    // right edge, shown or not.
    const int bar = ScrollBarShown() ? kScrollBarWidth : 0;
    GLSceneViewerMain->setGeometry(0, 0, std::max(0, width() - bar), height());
    JvScrollBar1->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
}

void TFormMain::FormResize() {
    GLCameraTextNoTimestamp->SetSceneScale(static_cast<float>(layout::CameraSceneScale(
        width(), height(), GLSceneViewerMain->width(), GLSceneViewerMain->height())));
}

void TFormMain::ToggleMaximized() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
    // Besides the show call, the timer runs the resize handler again 80 ms later.
    TimerResizeEvent->start();
}

// Needs a left press, a window that is not maximized and a native handle. Each edge within 4 px
// joins the set, the right edge only while the scroll bar is hidden. A refusal from the platform
// lets the press go on to the mode.
bool TFormMain::StartEdgeResize(QMouseEvent* event) {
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
    if (p.x() >= GLSceneViewerMain->width() - kResizeMargin && !ScrollBarShown()) {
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

void TFormMain::keyPressEvent(QKeyEvent* event) {
    // With no mode handler set, the key goes to QWidget's default handling, as the wheel does
    // below.
    if (onKeyDown_) {
        onKeyDown_(event);
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TFormMain::wheelEvent(QWheelEvent* event) {
    if (onWheel_) {
        onWheel_(event);
    } else {
        QWidget::wheelEvent(event);
    }
}

void TFormMain::SyncScrollBarWidget() {
    // Signals are blocked, so copying the model into the widget does not call OnScrollBarMoved.
    // Both steps are at least 1, so a page size of 0 becomes 1.
    const QSignalBlocker blocker(JvScrollBar1);
    JvScrollBar1->setRange(0, ScrollBar.PositionLimit());
    JvScrollBar1->setPageStep(std::max(1, ScrollBar.PageSize()));
    JvScrollBar1->setSingleStep(std::max(1, ScrollBar.SmallChange()));
    JvScrollBar1->setValue(ScrollBar.Position());
}

void TFormMain::SetScrollBarPosition(int position) {
    // A position the model refuses changes nothing.
    if (!ScrollBar.SetPosition(position)) {
        return;
    }
    {
        const QSignalBlocker blocker(JvScrollBar1);
        JvScrollBar1->setValue(ScrollBar.Position());
    }
    // The widget is updated silently, so the mode's handler runs once here and not again through
    // valueChanged.
    if (onScrollChange_) {
        onScrollChange_();
    }
}

void TFormMain::OnScrollBarMoved(int value) {
    // A user move reaches the mode's handler only when the model accepted the new position.
    if (ScrollBar.SetPosition(value) && onScrollChange_) {
        onScrollChange_();
    }
}

void TFormMain::SetScrollBarVisible(bool visible) {
    JvScrollBar1->setVisible(visible);
    // Laid out again, so the viewer gains or gives up the bar's width.
    LayoutChildren();
}

void TFormMain::TimerHideDownlaodLabelTimer() {
    TimerHideDownlaodLabel->stop();
    GLHUDTextNoTimestampDownloading->SetVisible(false);
}

void TFormMain::TimerResizeEventTimer() {
    TimerResizeEvent->stop();
    RunResizeHandler();
}

void TFormMain::TimerUpdateFPSTimer() {
    // The counter is reset every second, so the figure covers only the last interval, shown as for
    // example "FPS:59.94".
    GLHUDTextNoTimestampFPS->SetText(
        QString::asprintf("FPS:%3.2f", GLSceneViewerMain->FramesPerSecond()));
    GLSceneViewerMain->ResetFrameCounter();
}

int TFormMain::FontSize() const {
    return GLWindowsBitmapFontTextNoTimestamp->Size();
}

void TFormMain::SetFontSize(int points) {
    GLWindowsBitmapFontTextNoTimestamp->SetSize(points);
    // The scene is told of the change, so the text is redrawn at the new size.
    GLSceneTextNoTimestamp.NotifyChange();
}

void TFormMain::ChangeTextSize(bool larger) {
    display_->ChangeTextSize(larger);
}

float TFormMain::VisualizationScaleX() const {
    return GLDummyCubeVisualization->Scale().x;
}

void TFormMain::SetVisualizationScale(float scale) {
    GLDummyCubeVisualization->SetScale(scale);
}

void TFormMain::SetVisualizationVisible(bool visible) {
    GLDummyCubeVisualization->SetVisible(visible);
}

void TFormMain::RebuildVisualization(int radius) {
    // The old children go first. OnBuildVisualization then fills the group for the new radius;
    // without it the group stays empty.
    GLDummyCubeVisualization->DeleteChildren();
    visualizationRadius_ = radius;
    if (OnBuildVisualization) {
        OnBuildVisualization(radius);
    }
}

void TFormMain::SetButtonsVisible(bool visible) {
    GLDummyCubeButtons->SetVisible(visible);
}

float TFormMain::SeparatorDistance() const {
    // The separator distance is kept in the separator text's tag float.
    return GLHUDTextNoTimestampSeperator->TagFloat();
}

void TFormMain::SetSeparatorDistance(float pixels) {
    GLHUDTextNoTimestampSeperator->SetTagFloat(pixels);
}

void TFormMain::SetSeparatorVisible(bool visible) {
    GLHUDTextNoTimestampSeperator->SetVisible(visible);
}

void TFormMain::NudgeWidth() {
    // Qt folds a grow-and-shrink into no resize at all; the layout is what is wanted.
    RunResizeHandler();
}

void TFormMain::EnableMouseGestureRecognition() {
    mouseGestures_ = true;
}

}  // namespace zelvaro
