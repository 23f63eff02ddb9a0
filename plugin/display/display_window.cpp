/*
 * Builds and runs the display window. The constructor makes the viewer, the scroll bar, the
 * scenes, the status label and the message window. FormCreate then adds the settings, the editor,
 * the tag reader and the lyrics view, and the first show loads the settings and enters the lyrics
 * mode. Each FrameTick polls the song, runs the frame timers, steps the scene clock and the cube
 * field, and lets the current view update. A song change runs LoadSongLyrics, which builds the
 * lines from the found lyrics or from a placeholder and may ask the agent. Layout goes through
 * Relayout: the child widgets first, then the current view's Resize.
 */
#include "plugin/display/display_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShowEvent>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

#include "plugin/core/lookup/lyrics_lookup.h"
#include "plugin/core/lookup/song_name.h"
#include "plugin/display/spectrum_source.h"
#include "shared/launch/program_start.h"
#include "shared/platform/tick_counter.h"

namespace zelvaro {

namespace {

// Used both to narrow the viewer when the bar is shown and to place the bar at the right edge; the
// two uses must agree or the bar overlaps the view or leaves a gap.
constexpr int kScrollBarWidth = 11;
// The subtraction in FrameTick is unsigned, so it still works when the tick counter wraps: last
// 4294967290 and now 100 give 106, which is over the limit, so the song is polled.
constexpr std::uint32_t kPollIntervalMs = 100;
constexpr std::string_view kHelpFolder = "Help";

// Installed as the user-message handler for the window's life through messageBoxes_; the boxes
// have no parent window.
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

DisplayWindow::DisplayWindow(DisplayEnvironment environment)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint),
      env_(std::move(environment)),
      log_(PluginLog::FilePathIn(env_.pluginsDirectory)),
      messageBoxes_(&ShowMessageBox),
      fonts_(DisplayFonts::Create()) {
    setWindowTitle("Zelvaro");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    move(205, 141);
    resize(745, 326);

    viewer_ = new scene::SceneViewer(this);
    viewer_->SetVSync(true);
    viewer_->SetBackgroundColor({0, 0, 0, 1});
    viewer_->setCursor(Qt::ArrowCursor);
    viewer_->setMouseTracking(true);
    // The bar is a sibling of the viewer, not part of the scene; LayoutChildren places both.
    scrollBar_ = new LyricsScrollBar(Qt::Vertical, this);
    scrollBar_->setFixedWidth(kScrollBarWidth);

    // fonts_ is set in the initializer list, so the scenes and the status label get fonts that are
    // already built.
    displayScene_ = std::make_unique<DisplayScene>(fonts_);
    editScene_ = std::make_unique<EditScene>(fonts_);
    status_ = std::make_unique<StatusLabel>(displayScene_->StatusLayer(), fonts_.status);
    cadencer_.SetScene(&displayScene_->Scene());
    // Each scene-clock step goes to whichever view is current, so a mode switch needs no rewiring.
    cadencer_.SetOnProgress([this](double dt, double t) { CurrentView().Progress(dt, t); });

    auto created =
        msg::CreateWindow(kWindowClass, [this](const msg::Message& m) { return HandleMessage(m); });
    // A failure is only logged: messageWindow_ stays null, and MessageWindowHandle then reports
    // kNoWindow to the agent conversation.
    if (!created.window) {
        AddToLog("TFormMain.FormCreate", "cannot create the message window: " + created.message);
    }
    messageWindow_ = std::move(created.window);
    agent_ = std::make_unique<AgentConversation>(MessageWindowHandle(), *status_);

    // FormCreate needs status_, agent_ and displayScene_, because the song callback uses agent_;
    // BuildInput and LayoutChildren need the widgets made above.
    FormCreate();
    BuildInput();
    LayoutChildren();
}

// The members go in the reverse of their declaration order after this body, so anything that could
// call back into the window is cut off here first.
DisplayWindow::~DisplayWindow() {
    // No more messages or song changes reach a window that is going.
    messageWindow_.reset();
    editor_.reset();
    if (env_.song) {
        // The song memory outlives the window, so a callback left here would reach a destroyed
        // window.
        env_.song->SetSongChangeCallback({});
    }
    cadencer_.SetOnProgress({});
    // The view goes before the scenes it draws.
    delete viewer_;
    viewer_ = nullptr;
}

msg::WindowHandle DisplayWindow::MessageWindowHandle() const {
    return messageWindow_ ? messageWindow_->Handle() : msg::kNoWindow;
}

void DisplayWindow::FormCreate() {
    settings_ = std::make_unique<TSettings>(*this, log_.Sink());
    preferences_ = new PreferencesDialog(*settings_, this);
    TimingEditorHost& editorHost = *this;
    editor_ = std::make_unique<TimingEditor>(editorHost, *editScene_);
    mp3Tag_ = std::make_unique<TMp3Tag>(log_.Sink());
    LyricViewHost& host = *this;
    lyricsView_ = std::make_unique<TDisplayTextNoTimestamp>(host, displayScene_->LyricsLayer(),
                                                            fonts_.lyrics, fonts_.small);
    // The bar shows the view's empty scroll state before any lyrics are built.
    ShowScrollState(lyricsView_->ScrollState());
    // While the mode is Created, FrameTick and Relayout do not reach a view; FormShow switches to
    // Lyrics, and SetDisplayMode then calls the view's Enter.
    mode_ = DisplayMode::Created;
    if (env_.song) {
        env_.song->PlayerWindow = FindPlayerWindow();
        // The agent hears of the change before the lyrics are looked up, so LoadSongLyrics sees
        // the agent's state for the new song.
        env_.song->SetSongChangeCallback([this] {
            agent_->SongChanged();
            LoadSongLyrics();
        });
    }
    // The accessors for the cube field dereference visualization_, so a field must exist from here
    // on.
    RebuildVisualization(3);
}

void DisplayWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later show events, after a hide, do not load the settings again.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

void DisplayWindow::FormShow() {
    settings_->LoadFromFile(env_.pluginsDirectory);
    if (settings_->SearchInternet) {
        StartAgent();
    }
    // The mode is Created here, so this switch always takes place and the lyrics view is entered.
    SetDisplayMode(DisplayMode::Lyrics);
    relayoutTimer_.Start();
}

void DisplayWindow::StartAgent() {
    const std::string agent = settings_->ZelvaroDirectory + "ZelvaroAgent";
    std::error_code ec;
    // The error_code overload throws nothing; an error counts as no agent, and nothing is started.
    if (!std::filesystem::is_regular_file(agent, ec)) {
        return;
    }
    // As one argument: a folder name may hold blanks and quotes.
    if (!StartProgram(std::vector<std::string>{agent})) {
        AddToLog("TFormMain.FormShow", "cannot start " + agent);
    }
    // The agent opens its window as it starts; the lyrics stay in front.
    QTimer::singleShot(0, this, [this] { raise(); });
}

// Both Created and Lyrics map to the lyrics view.
DisplayModeView& DisplayWindow::CurrentView() {
    if (mode_ == DisplayMode::Edit) {
        return *editor_;
    }
    return *lyricsView_;
}

// Asking for the current mode again returns false without calling Enter; the camera is set before
// Enter runs.
bool DisplayWindow::SetDisplayMode(DisplayMode mode) {
    if (mode == mode_) {
        return false;
    }
    mode_ = mode;
    DisplayModeView& view = CurrentView();
    viewer_->SetCamera(view.Camera());
    view.Enter();
    return true;
}

void DisplayWindow::FrameTick() {
    const std::uint32_t now = GetTickCount();
    if (env_.song && now - lastPollTick_ > kPollIntervalMs) {
        lastPollTick_ = now;
        env_.song->SongPoll();
    }
    RunFrameTimers();
    cadencer_.Progress();
    // The cube field's update steps pace the picture: what else changes between two of
    // them is drawn with the next.
    bool fieldStep = false;
    if (settings_->ShowVisualization && visualization_) {
        // Update reports whether the field took an update step, and that paces the viewer below.
        fieldStep = visualization_->Update(
            SpectrumRow(),
            {settings_->UpdateTimeMs, settings_->VisStyle, settings_->VisEnableBeatDetection}, now);
    }
    if (mode_ != DisplayMode::Created) {
        CurrentView().FrameUpdate();
    }
    // The editor's scene shows no field: its steps there are no beats.
    viewer_->FrameStepDone(fieldStep && mode_ != DisplayMode::Edit);
}

void DisplayWindow::ActionEdit() {
    if (mode_ != DisplayMode::Edit) {
        SetDisplayMode(DisplayMode::Edit);
    }
}

void DisplayWindow::EditorClosed() {
    SetDisplayMode(DisplayMode::Lyrics);
    LoadSongLyrics();
    relayoutTimer_.Start();
}

void DisplayWindow::RunFrameTimers() {
    status_->Tick();
    (void)allowScrollTimer_.Expire();
    if (relayoutTimer_.Expire()) {
        Relayout();
    }
    // The timer is started again at each expiry and the counter is reset, so each label shows the
    // rate over the last interval.
    if (frameRateTimer_.Expire()) {
        displayScene_->FrameRateLabel().SetText(
            QString::asprintf("FPS:%3.2f", viewer_->FramesPerSecond()));
        viewer_->ResetFrameCounter();
        frameRateTimer_.Start();
    }
}

void DisplayWindow::ShowFrameRate(bool shown) {
    displayScene_->FrameRateLabel().SetVisible(shown);
    if (shown) {
        viewer_->ResetFrameCounter();
        frameRateTimer_.Start();
    } else {
        frameRateTimer_.Stop();
    }
}

// Example: song at 10000 ms with lyricDelayMs_ 500 gives 9500, so a positive delay shows each line
// later.
std::int32_t DisplayWindow::SongPositionMs() {
    // The lyrics run on the song's clock moved by the song's sync offset.
    const std::int64_t position = env_.song ? env_.song->SongPositionMs() : 0;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(position - lyricDelayMs_, INT32_MIN, INT32_MAX));
}

// A fresh object for each call over the current ZelvaroDirectory, so a changed folder takes effect
// at the next call.
LyricOffsets DisplayWindow::Offsets() const {
    return LyricOffsets::InFolder(settings_->ZelvaroDirectory);
}

void DisplayWindow::AdjustLyricOffset(std::int32_t deltaMs) {
    // The editor shows the stamps with the offset applied and clears it when it saves:
    // one set meanwhile would be lost.
    if (lyrics_.SongName.empty() || mode_ == DisplayMode::Edit) {
        return;
    }
    const LyricOffsets::Change change = Offsets().Adjust(lyrics_.SongName, deltaMs);
    if (!change.status.ok()) {
        AddToLog("TFormMain.AdjustLyricOffset", change.status.message);
    }
    // The offset takes the value the change reports, also when writing the file failed.
    lyricDelayMs_ = change.offsetMs;
    status_->Show(LyricOffsetLabel(lyricDelayMs_));
    status_->HideLater();
}

void DisplayWindow::StampsSaved() {
    // The offset is part of the saved stamps now.
    if (lyricDelayMs_ != 0) {
        const profile::ProfileStatus cleared = Offsets().Clear(lyrics_.SongName);
        if (!cleared.ok()) {
            AddToLog("TFormMain.AdjustLyricOffset", cleared.message);
        }
        // Set to 0 whatever the file's status, since the saved stamps now include the offset.
        lyricDelayMs_ = 0;
    }
}

void DisplayWindow::LoadSongLyrics() {
    // A reentrancy guard: a call that arrives during the lookup is run again from the event loop
    // once this one is done.
    if (inSongChange_) {
        // An agent answer that arrived while this step waited on a send: run it after.
        QTimer::singleShot(0, this, [this] { LoadSongLyrics(); });
        return;
    }
    inSongChange_ = true;
    const std::string fileName = env_.song ? env_.song->CurrentSongFileName() : std::string();
    const std::string title = env_.song ? env_.song->CurrentSongTitle() : std::string();
    // In the edit mode lyrics_ belongs to the editor, so only the song's name is shown.
    if (mode_ == DisplayMode::Edit) {
        const std::string name =
            GetSongName(*mp3Tag_, fileName, title, settings_->ExcludeTextInBrackets);
        editScene_->ShowSongPlaying(QString::fromStdString(name));
    } else {
        LyricsLookupOptions options;
        options.LyricsDir = settings_->LyricsDir;
        options.IncludeSubDirectoriesInSearch = settings_->IncludeSubDirectoriesInSearch;
        options.SearchID3v2 = settings_->SearchID3v2;
        options.SearchLyrics3 = settings_->SearchLyrics3;
        options.ExcludeTextInBrackets = settings_->ExcludeTextInBrackets;
        // Set before the lookup so that the file is read with the chosen charset.
        lyrics_.LegacyCharset = settings_->LegacyCharset;
        const LyricsLookupResult found =
            LoadForCurrentSong(lyrics_, *mp3Tag_, lyricIndex_, options, fileName, title);
        // Keyed by lyrics_.SongName as the lookup left it.
        lyricDelayMs_ = Offsets().Get(lyrics_.SongName);
        if (!found.message.empty()) {
            AddToLog("TFormMain.LoadSongLyrics", found.message);
        }
        if (found.found()) {
            status_->Hide();
            lyricsView_->BuildLines();
            agent_->LyricsFound();
        } else {
            const std::string name =
                GetSongName(*mp3Tag_, fileName, title, settings_->ExcludeTextInBrackets);
            // The placeholder is two lines stamped 00:00, the song's name and an empty line.
            // HasTimestamps is cleared after loading, so the view treats it as untimed.
            lyrics_.LoadFromText("\r\n[00:00]" + name + "\r\n" + "[00:00]" + "\r\n" + "\r\n");
            lyrics_.HasTimestamps = false;
            lyricsView_->BuildLines();
            // A lyric file that could not be read is the user's own: a web search could
            // only replace it.
            if (found.status != LyricsLookupStatus::FileUnreadable && settings_->SearchInternet &&
                !agent_->AlreadyAnswered(name)) {
                agent_->Ask(lyrics_.SongName);
            }
        }
    }
    // Set in both modes; with no song the title is empty.
    setWindowTitle(QString::fromStdString(title));
    NudgeWidth();
    inSongChange_ = false;
}

msg::MessageReply DisplayWindow::HandleMessage(const msg::Message& m) {
    bool reload = false;
    // The agent sets reload; the lyrics are loaded only after its handling has returned.
    const msg::MessageReply reply = agent_->HandleMessage(m, reload);
    if (reload) {
        LoadSongLyrics();
    }
    return reply;
}

void DisplayWindow::closeEvent(QCloseEvent* event) {
    // closing_ keeps FormClose from running twice; the event is accepted either way.
    if (!closing_) {
        closing_ = true;
        FormClose();
    }
    event->accept();
}

void DisplayWindow::FormClose() {
    if (settings_->CloseZelvaroAgentOnExit) {
        agent_->CloseAgent();
    }
    // Whatever could not be saved is the session's lost choices: the user hears of it.
    const SettingsSaveResult saved = settings_->SaveSettings();
    std::string lost = saved.Report();
    if (!saved.fileError.empty()) {
        // Example: an empty report with a file error "x" gives "x"; with both set, they are joined
        // by a newline.
        lost += (lost.empty() ? "" : "\n") + saved.fileError;
    }
    if (!lost.empty()) {
        ShowUserMessage(MessageKind::Warning, "Zelvaro", lost);
    }
    // The quit message is posted last, after the settings were saved.
    if (env_.postQuit) {
        env_.postQuit();
    }
}

std::string DisplayWindow::HelpFileName() const {
    return settings_->ZelvaroDirectory + std::string(kHelpFolder) + "/index.htm";
}

void DisplayWindow::ShowHelp() {
    const std::string file = HelpFileName();
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
    } else {
        ShowUserMessage(MessageKind::Warning, "Zelvaro",
                        "Documentation not found, please check " + settings_->ZelvaroDirectory +
                            std::string(kHelpFolder));
    }
}

void DisplayWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Relayout();
}

void DisplayWindow::Relayout() {
    LayoutChildren();
    // The child widgets are laid out in every mode; a view is resized only after FormShow.
    if (mode_ != DisplayMode::Created) {
        CurrentView().Resize();
    }
}

void DisplayWindow::LayoutChildren() {
    const int bar = ScrollBarShown() ? kScrollBarWidth : 0;
    // Example: width 745 with the bar shown gives the viewer 734 pixels and puts the bar at x 734.
    // std::max keeps a very narrow window from giving a negative width.
    viewer_->setGeometry(0, 0, std::max(0, width() - bar), height());
    scrollBar_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
}

void DisplayWindow::ArrangeAnchors() {
    const int viewWidth = viewer_->width();
    const int viewHeight = viewer_->height();
    scene::SceneGroup& vis = displayScene_->Visualization();
    // ScreenToWorld may give nothing; the anchor then keeps its old position. Example: view height
    // 326 and a height of 75 put the field at screen y 251, at the middle of the view's width.
    if (const auto p = viewer_->ScreenToWorld(
            viewWidth / 2, viewHeight - layout::RoundHalfEven(visualizationHeight_))) {
        vis.SetPosition({p->x, p->y, 0});
    }
    // The buttons stand 18 pixels in from the bottom-left corner of the view, at depth 10.
    if (const auto p = viewer_->ScreenToWorld(18, viewHeight - 18)) {
        displayScene_->Buttons().SetPosition({p->x, p->y, 10});
    }
    displayScene_->CloseMark().SetX(static_cast<float>(viewWidth - 8));
}

void DisplayWindow::ArrangeWindowParts() {
    // The status label is placed against the window's height, then the camera scale follows.
    status_->PlaceAbove(height());
    FormResize();
}

void DisplayWindow::FormResize() {
    // The scale comes from both the window's size and the viewer's, so the bar's width is taken
    // into account; the editor's ResizeDisplay reaches this too.
    displayScene_->Camera()->SetSceneScale(static_cast<float>(
        layout::CameraSceneScale(width(), height(), viewer_->width(), viewer_->height())));
}

void DisplayWindow::ToggleMaximized() {
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
    // A deferred relayout runs as well as the one from the resize event.
    relayoutTimer_.Start();
}

void DisplayWindow::SetScrollBarShown(bool shown) {
    scrollBar_->setVisible(shown);
    // The viewer widens or narrows by the bar's width at once.
    LayoutChildren();
}

void DisplayWindow::ShowScrollState(const layout::ScrollBarState& state) {
    // The blocker stops the bar from emitting change signals while the view's state is copied onto
    // it.
    const QSignalBlocker blocker(scrollBar_);
    scrollBar_->setRange(0, state.PositionLimit());
    // At least 1, so an empty list still gives the bar usable steps.
    scrollBar_->setPageStep(std::max(1, state.PageSize()));
    scrollBar_->setSingleStep(std::max(1, state.SmallChange()));
    scrollBar_->setValue(state.Position());
}

int DisplayWindow::FontSize() const {
    return fonts_.lyrics->Size();
}

void DisplayWindow::SetFontSize(int points) {
    fonts_.lyrics->SetSize(points);
    // The scene is told of the change so that the new size shows.
    displayScene_->Scene().NotifyChange();
}

void DisplayWindow::ChangeTextSize(bool larger) {
    lyricsView_->ChangeTextSize(larger);
}

float DisplayWindow::VisualizationScaleX() const {
    return displayScene_->Visualization().Scale().x;
}

void DisplayWindow::SetVisualizationScale(float scale) {
    displayScene_->Visualization().SetScale(scale);
}

void DisplayWindow::SetVisualizationVisible(bool visible) {
    displayScene_->Visualization().SetVisible(visible);
}

void DisplayWindow::RebuildVisualization(int radius) {
    // The cubes go first, then the field that drew them; the new field starts with the
    // gain at 1.
    displayScene_->Visualization().DeleteChildren();
    visualization_.reset();
    visualization_ = std::make_unique<TCubeVisualization>(radius, visualizationClock_,
                                                          displayScene_->Visualization());
}

void DisplayWindow::SetButtonsVisible(bool visible) {
    displayScene_->Buttons().SetVisible(visible);
}

float DisplayWindow::SeparatorDistance() const {
    return lyricsView_->SeparatorDistance();
}

void DisplayWindow::SetSeparatorDistance(float pixels) {
    lyricsView_->SetSeparatorDistance(pixels);
}

void DisplayWindow::SetSeparatorVisible(bool visible) {
    lyricsView_->SetSeparatorVisible(visible);
}

void DisplayWindow::NudgeWidth() {
    // Qt folds a grow-and-shrink into no resize at all; the layout is what is wanted.
    Relayout();
}

void DisplayWindow::EnableMouseGestureRecognition() {
    // Only the flag is set here; input handling reads mouseGestures_.
    mouseGestures_ = true;
}

}  // namespace zelvaro
