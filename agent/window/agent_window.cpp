/*
 * Ties the search (TPerformDownload) to Qt widgets, timers and downloaders, and serves as its
 * SearchHost for status, progress, lyrics and messages to the plug-in. A request from the search
 * button, the Enter key or the plug-in's song name does not start at once. It records its name and
 * starts the pending-request timer, and each tick of that timer starts the search once the page
 * downloader is idle. A second timer watches the player, and a third turns the tray icon's frames.
 * Every way of closing ends in CloseAgent, which the closed_ flag lets run only once.
 */
#include "agent/window/agent_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include "agent/core/search/save_lyrics.h"
#include "agent/core/search/text_lines.h"
#include "agent/core/search/web_settings.h"
#include "agent/net/filters_updater.h"
#include "agent/net/lrclib_downloader.h"
#include "agent/net/page_downloader.h"
#include "agent/net/qt_charset_decoder.h"
#include "agent/window/agent_icons.h"
#include "agent/window/form_about.h"
#include "agent/window/gradient_progress.h"
#include "agent/window/lyrics_editor.h"
#include "shared/agentlink/agent_status.h"
#include "shared/platform/file_io.h"
#include "shared/platform/file_names.h"
#include "shared/player/player_access.h"
#include "shared/text/text_codec.h"

namespace zelvaro {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The plug-in's song name is written into the search box before the request starts, so the search
// runs on the same text that StartPendingRequest compares against requestName_.
AgentWindow::AgentWindow(std::filesystem::path agentDirectory, QWidget* parent)
    : QMainWindow(parent),
      agentDirectory_(std::move(agentDirectory)),
      link_({.close = [this] { CloseAgent(); },
             .songName =
                 [this](const std::string& name) {
                     searchBox_->setText(QString::fromStdString(name));
                     StartRequest(searchBox_->text(), true);
                 }}) {
    setWindowTitle(tr("Zelvaro Agent"));
    resize(695, 480);
    move(196, 110);

    // The settings are read once. The page downloader takes only their User-Agent, while the
    // search and the filters updater take all of them.
    const WebSettings settings = ReadWebSettings(agentDirectory_ / "Settings.ini");
    downloader_ = std::make_unique<QtPageDownloader>(settings.UserAgent);
    lrclibDownloader_ = MakeLrclibDownloader();
    pauseTimer_ = std::make_unique<QtOneShotTimer>();
    pageCharsets_ = std::make_unique<QtCharsetDecoder>();
    // The search keeps references to the downloader, the pause timer and this window, so it is
    // built after them and reset first in the destructor.
    search_ =
        std::make_unique<TPerformDownload>(agentDirectory_, settings, *downloader_, *pauseTimer_,
                                           *this, pageCharsets_.get(), lrclibDownloader_.get());
    // The updater is parented to the window, so Qt deletes it along with the window.
    filtersUpdater_ = new FiltersUpdater(agentDirectory_, settings, this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    searchBox_ = new QLineEdit(tr("Artist - Title"), central);
    searchBox_->setToolTip(tr("Lyric Name (Artist - Title)"));
    searchButton_ = new QAction(DrawSearchIcon(), tr("Search"), searchBox_);
    searchButton_->setToolTip(tr("Search"));
    searchBox_->addAction(searchButton_, QLineEdit::TrailingPosition);
    connect(searchButton_, &QAction::triggered, this, &AgentWindow::ActionSearch);
    // Enter in the box clicks the button.
    connect(searchBox_, &QLineEdit::returnPressed, searchButton_, &QAction::trigger);
    layout->addWidget(searchBox_);
    editor_ = new LyricsEditor(central);
    layout->addWidget(editor_, 1);
    setCentralWidget(central);

    about_ = new TFormAbout(this);
    radarFrames_ = DrawRadarFrames();
    // Frame 0, the still radar, also serves as the window icon and as the idle tray icon.
    setWindowIcon(QIcon(radarFrames_.front()));
    BuildMenus();
    BuildStatusBar();
    BuildTray();

    // The pending timer repeats rather than firing once, so StartPendingRequest keeps retrying
    // every 100 ms until the downloader is free. The tray cycle wraps 15 back to 0, so one full
    // sweep takes 16 x 100 ms = 1.6 s.
    pendingRequestTimer_.setInterval(kTimerIntervalMs);
    connect(&pendingRequestTimer_, &QTimer::timeout, this, &AgentWindow::StartPendingRequest);
    playerWatchTimer_.setInterval(kTimerIntervalMs);
    connect(&playerWatchTimer_, &QTimer::timeout, this, &AgentWindow::CheckPlayer);
    trayCycle_.setInterval(kRadarCycleMs);
    connect(&trayCycle_, &QTimer::timeout, this,
            [this] { ShowTrayFrame((trayFrame_ + 1) % kRadarFrameCount); });
}

AgentWindow::~AgentWindow() {
    // The search talks to the downloader and to this window: it goes first.
    search_.reset();
}

// The filter refresh is started before the link opens, and its result is ignored. A link that
// fails leaves the filters running and returns its error text.
bool AgentWindow::Open(std::string& error) {
    // Searches by hand use the filters too, with or without the link.
    (void)filtersUpdater_->Start();
    if (!link_.Open()) {
        error = link_.Error();
        return false;
    }
    return true;
}

void AgentWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("File"));
    QAction* search = file->addAction(DrawSearchIcon(), tr("Search"));
    search->setToolTip(tr("Search Lyric"));
    search->setStatusTip(tr("Search Lyric"));
    connect(search, &QAction::triggered, this, &AgentWindow::ActionSearch);
    connect(file->addAction(tr("Save As..")), &QAction::triggered, this,
            &AgentWindow::ActionSaveAs);
    connect(file->addAction(tr("E&xit")), &QAction::triggered, this, &AgentWindow::ActionExit);

    QMenu* edit = menuBar()->addMenu(tr("Edit"));
    edit->addAction(editor_->CutAction());
    edit->addAction(editor_->CopyAction());
    edit->addAction(editor_->PasteAction());

    QMenu* help = menuBar()->addMenu(tr("Help"));
    QAction* helpPage = help->addAction(tr("Zelvaro Agent Help.."));
    helpPage->setShortcut(QKeySequence(Qt::Key_F1));
    helpPage->setShortcutContext(Qt::ApplicationShortcut);
    connect(helpPage, &QAction::triggered, this, &AgentWindow::ShowHelp);
    connect(help->addAction(tr("About..")), &QAction::triggered, about_, &QDialog::exec);
}

// The holder is 268 pixels wide: the 266-pixel progress bar plus a 1-pixel margin on each side.
// The last label stays empty and only holds its 50 pixels.
void AgentWindow::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    statusLine_ = new QLabel(bar);
    statusLine_->setFixedWidth(300);
    bar->addWidget(statusLine_);
    auto* holder = new QWidget(bar);
    holder->setFixedWidth(268);
    auto* holderLayout = new QHBoxLayout(holder);
    holderLayout->setContentsMargins(1, 1, 1, 1);
    progress_ = new GradientProgress(holder);
    progress_->setFixedWidth(266);
    holderLayout->addWidget(progress_);
    bar->addWidget(holder);
    auto* last = new QLabel(bar);
    last->setFixedWidth(50);
    bar->addWidget(last);
}

void AgentWindow::BuildTray() {
    tray_ = new QSystemTrayIcon(QIcon(radarFrames_.front()), this);
    tray_->setToolTip(tr("Zelvaro Agent"));
    trayMenu_ = new QMenu(this);
    connect(trayMenu_->addAction(tr("Open Zelvaro Agent")), &QAction::triggered, this,
            &AgentWindow::ShowMainWindow);
    connect(trayMenu_->addAction(tr("E&xit")), &QAction::triggered, this, &AgentWindow::ActionExit);
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick) {
                    ShowMainWindow();
                }
            });
}

// The player watch starts here only if the player is already running; otherwise it waits until the
// window is shown.
void AgentWindow::StartMinimized() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        tray_->show();
        setWindowState(Qt::WindowMinimized);
    } else {
        // No tray to hide in: an ordinary minimized window.
        showMinimized();
    }
    UpdatePlayerWatch();
}

void AgentWindow::ShowMainWindow() {
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    UpdatePlayerWatch();
}

void AgentWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    UpdatePlayerWatch();
}

void AgentWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // This only happens with a visible tray icon; without one, a minimized window stays where the
    // platform puts it.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_->isVisible()) {
        // Minimized means hidden in the tray; hiding from inside the state change
        // confuses some window managers, so it waits for the next turn of the loop.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) {
                hide();
            }
        });
    }
}

// This runs on start, on show and on reopening, so the watch runs only if the player was running
// at one of those moments.
void AgentWindow::UpdatePlayerWatch() {
    if (IsPlayerRunning()) {
        playerWatchTimer_.start();
    } else {
        playerWatchTimer_.stop();
    }
}

void AgentWindow::CheckPlayer() {
    // PlayerWatchTick decides from two facts: whether the player runs, and whether the window is
    // on screen in its normal state, neither minimized nor maximized.
    const bool normal =
        isVisible() && !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    switch (PlayerWatchTick(IsPlayerRunning(), normal)) {
        case PlayerWatchAction::None:
            break;
        case PlayerWatchAction::StopWatching:
            playerWatchTimer_.stop();
            break;
        case PlayerWatchAction::CloseAgent:
            ActionExit();
            break;
    }
}

void AgentWindow::ActionExit() {
    // close() leads to closeEvent, and so to CloseAgent. The second call then returns at once
    // because of closed_.
    close();
    // A window that was never on screen may not see a close event.
    CloseAgent();
}

void AgentWindow::ActionSearch() {
    StartRequest(searchBox_->text());
}

// Only the latest request survives: a second one before the timer's tick overwrites requestName_
// and restarts the timer. The cancel notice is sent only when a download or an LRCLIB question is
// running.
void AgentWindow::StartRequest(const QString& name, bool fromPlugin) {
    requestName_ = name.toStdString();
    requestFromPlugin_ = fromPlugin;
    if (downloader_->Busy() || search_->LrclibBusy()) {
        SetStatusLine(agentlink::kCancellingPrevRequest);
        SendToPlugin(agentlink::kCancellingPrevRequest);
    }
    StartAnimation();
    pendingRequestTimer_.start();
}

void AgentWindow::StartPendingRequest() {
    // While a download runs, its next progress event stops it (a request waits). A
    // question to LRCLIB is not waited for: the new search drops it.
    if (downloader_->Busy()) {
        return;
    }
    pendingRequestTimer_.stop();
    // The search takes the box's text as it is at this tick, which may differ from requestName_ if
    // the user has edited it since.
    searchText_ = searchBox_->text().toStdString();
    // The player's length belongs to its current song: only to the plug-in's request,
    // and only while the search box still holds that name.
    std::optional<int> lengthSec;
    // For example, if the plug-in sends "A - B" and the user changes the box to "A - C" before
    // this tick, the texts differ and no length is passed.
    if (requestFromPlugin_ && searchText_ == requestName_ && search_->AsksLrclib()) {
        // A length of zero or less counts as unknown and is not passed on.
        if (const std::int32_t length = PlayerLengthSec(FindPlayerWindow()); length > 0) {
            lengthSec = length;
        }
    }
    search_->StartSearch(searchText_, requestName_, lengthSec);
}

void AgentWindow::StartAnimation() {
    if (!trayCycle_.isActive()) {
        trayCycle_.start();
    }
}

void AgentWindow::StopAnimation() {
    trayCycle_.stop();
    ShowTrayFrame(0);
}

void AgentWindow::ShowTrayFrame(int frame) {
    trayFrame_ = frame;
    // The frame must lie between 0 and kRadarFrameCount - 1; callers pass either 0 or a value
    // taken modulo the count.
    tray_->setIcon(QIcon(radarFrames_[static_cast<std::size_t>(frame)]));
}

void AgentWindow::SendToPlugin(std::string_view text) {
    (void)link_.SendToPlugin(text);
}

void AgentWindow::SetStatusLine(std::string_view text) {
    statusLine_->setText(FromUtf8(text));
}

void AgentWindow::SetProgress(int percent, std::string_view caption) {
    progress_->SetProgress(percent, FromUtf8(caption));
}

// The file is saved from the editor's lines after the text is put in, so it holds exactly what the
// editor shows.
void AgentWindow::LyricsFound(const FoundLyrics& found) {
    editor_->setPlainText(QString::fromStdString(found.text));
    // SaveLyrics
    StopAnimation();
    const SavedLyrics saved =
        SaveLyricsFile(agentDirectory_, found.saveName, editor_->LinesText(), found.extension);
    // The lyrics folder is remembered so that Save As opens there, and the title shows the saved
    // file's name even when saving failed.
    lyricsDirectory_ = saved.LyricsDirectory;
    setWindowTitle(QString::fromStdString(saved.FileName));
    if (!saved.Saved) {
        SendToPlugin(agentlink::kCannotSaveFile);
    }
}

void AgentWindow::SearchFinished(SearchOutcome) {
    // Every ending has told the plug-in and the status line already; the window has
    // nothing left to do until the next request.
}

void AgentWindow::ActionSaveAs() {
    // The dialog suggests the last request's name as the file name.
    QFileDialog dialog(this, tr("Save As"), QString::fromStdString(lyricsDirectory_));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({tr("Text File (*.txt)"), tr("Any File (*)")});
    dialog.selectFile(QString::fromStdString(requestName_));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    SaveAs(dialog.selectedFiles().front());
}

void AgentWindow::SaveAs(const QString& chosen) {
    // Not the dialog's default suffix: it adds none to a name with a dot anywhere, and
    // song names are full of them ("R.E.M. - Song").
    const std::string fileName = WithDefaultExtension(chosen.toStdString(), ".txt");
    // The lines are joined with CRLF, encoded for the file and written atomically. A failure shows
    // the writer's error text in a message box.
    const FileWriteResult written =
        WriteFileAtomically(fileName, text::EncodeForFile(LinesWithCrLf(editor_->LinesText())));
    if (!written.ok()) {
        QMessageBox::critical(this, tr("Zelvaro Agent"), QString::fromStdString(written.error));
    }
}

std::filesystem::path AgentWindow::HelpPage() const {
    // The error code stops filesystem errors from throwing, so an unreadable folder simply counts
    // as missing. "help" is tried before "Help", and the first file found wins.
    std::error_code ec;
    // The page's folder is spelled "help" and "Help" in different places.
    for (const char* folder : {"help", "Help"}) {
        const std::filesystem::path page = agentDirectory_ / folder / "agent.htm";
        if (std::filesystem::is_regular_file(page, ec)) {
            return page;
        }
    }
    return {};
}

void AgentWindow::ShowHelp() {
    const std::filesystem::path page = HelpPage();
    if (page.empty()) {
        QMessageBox::warning(this, tr("Zelvaro Agent"), tr(kHelpMissingText), QMessageBox::Ok);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

void AgentWindow::closeEvent(QCloseEvent* event) {
    // The close is always accepted, so the agent cannot be kept open from here.
    CloseAgent();
    event->accept();
}

void AgentWindow::CloseAgent() {
    if (closed_) {
        return;
    }
    closed_ = true;
    // The plug-in hears first, while the link is still there. The timers are then stopped so that
    // no tick runs on a closing window, and both downloads are cancelled before the window hides
    // and onClosed runs.
    SendToPlugin(agentlink::kAgentClosed);
    pendingRequestTimer_.stop();
    playerWatchTimer_.stop();
    trayCycle_.stop();
    pauseTimer_->Stop();
    downloader_->Cancel();
    lrclibDownloader_->Cancel();
    tray_->hide();
    hide();
    if (onClosed) {
        onClosed();
    }
}

}  // namespace zelvaro
