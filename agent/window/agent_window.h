#pragma once
// AgentWindow: the agent's main window of the design (its TFormMain).
// The window is the program: it answers the plug-in through its PluginLink, turns each
// request into a search (TPerformDownload), shows the lyrics found in its editor and
// saves them as a lyric file, animates the tray icon while it works, and ends when the
// player has gone (unless the user has the window open in its normal state).

#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/core/link/plugin_link.h"
#include "agent/core/search/perform_download.h"
#include "agent/core/search/search_ports.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;

namespace zelvaro {

class FiltersUpdater;
class QtCharsetDecoder;
class QtOneShotTimer;
class QtPageDownloader;
class TFormAbout;
class GradientProgress;
class LyricsEditor;

// The warning shown when the help page is missing.
inline constexpr const char* kHelpMissingText =
    "Documentation not found, please check winamp/Zelvaro/help";

class AgentWindow final : public QMainWindow, public SearchHost {
public:
    static constexpr int kTimerIntervalMs = 100;

    // `agentDirectory`: the folder of the agent's files (Settings.ini, filters,
    // lyrics/, help/), normally the executable's folder.
    explicit AgentWindow(std::filesystem::path agentDirectory, QWidget* parent = nullptr);
    ~AgentWindow() override;
    Q_DISABLE_COPY_MOVE(AgentWindow)

    // Creates the window on the message layer (registering the discovery message) and
    // starts the daily filter refresh. False, with the reason, when the message layer
    // refuses: the agent then cannot be reached by the plug-in.
    bool Open(std::string& error);
    // The first appearance: minimized into the tray, or a minimized window where no
    // tray exists.
    void StartMinimized();

    // Called once the window has closed, by whatever means.
    std::function<void()> onClosed;

    // `fromPlugin`: the name is the player's current song, so the player's song length
    // helps pick the right recording's lyrics.
    void StartRequest(const QString& name, bool fromPlugin = false);
    void ShowMainWindow();
    // Saves the editor's text to the chosen file, ".txt" added when its name has no
    // extension.
    void SaveAs(const QString& chosen);

    // SearchHost
    void SendToPlugin(std::string_view text) override;
    void SetStatusLine(std::string_view text) override;
    void SetProgress(int percent, std::string_view caption) override;
    void StopAnimation() override;
    [[nodiscard]] bool NewRequestWaiting() const override {
        return pendingRequestTimer_.isActive();
    }
    void LyricsFound(const FoundLyrics& found) override;
    void SearchFinished(SearchOutcome outcome) override;

    // For tests and for the program's own wiring.
    [[nodiscard]] PluginLink& Link() { return link_; }
    [[nodiscard]] QLineEdit* SearchBox() const { return searchBox_; }
    [[nodiscard]] QAction* SearchButton() const { return searchButton_; }
    [[nodiscard]] LyricsEditor* Editor() const { return editor_; }
    [[nodiscard]] QLabel* StatusLine() const { return statusLine_; }
    [[nodiscard]] GradientProgress* Progress() const { return progress_; }
    [[nodiscard]] QSystemTrayIcon* TrayIcon() const { return tray_; }
    [[nodiscard]] QMenu* TrayMenu() const { return trayMenu_; }
    [[nodiscard]] int TrayFrame() const { return trayFrame_; }
    [[nodiscard]] bool TrayCycling() const { return trayCycle_.isActive(); }
    [[nodiscard]] const std::vector<QPixmap>& RadarFrames() const { return radarFrames_; }
    [[nodiscard]] bool RequestPending() const { return pendingRequestTimer_.isActive(); }
    [[nodiscard]] bool WatchingPlayer() const { return playerWatchTimer_.isActive(); }
    [[nodiscard]] TFormAbout* About() const { return about_; }
    [[nodiscard]] const std::string& RequestName() const { return requestName_; }
    [[nodiscard]] const std::string& SearchText() const { return searchText_; }
    [[nodiscard]] const std::string& LyricsDirectory() const { return lyricsDirectory_; }
    [[nodiscard]] const std::filesystem::path& AgentDirectory() const { return agentDirectory_; }
    // The help page, or an empty path when it is missing.
    [[nodiscard]] std::filesystem::path HelpPage() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenus();
    void BuildStatusBar();
    void BuildTray();
    void ActionSearch();
    void ActionSaveAs();
    void ActionExit();
    void ShowHelp();
    // Every 100 ms while a request is pending: starts its search once the downloader
    // is idle.
    void StartPendingRequest();
    // Every 100 ms while the player watch is on: ends the agent when the player has gone.
    void CheckPlayer();
    void UpdatePlayerWatch();
    void StartAnimation();
    void ShowTrayFrame(int frame);
    // Everything closing does, once: "Zelvaro Agent Closed" to the plug-in, then end.
    void CloseAgent();

    std::filesystem::path agentDirectory_;
    std::string requestName_;
    std::string searchText_;
    std::string lyricsDirectory_;
    bool requestFromPlugin_ = false;
    bool closed_ = false;

    PluginLink link_;
    std::unique_ptr<QtPageDownloader> downloader_;
    std::unique_ptr<QtPageDownloader> lrclibDownloader_;
    std::unique_ptr<QtOneShotTimer> pauseTimer_;
    std::unique_ptr<QtCharsetDecoder> pageCharsets_;
    std::unique_ptr<TPerformDownload> search_;
    FiltersUpdater* filtersUpdater_ = nullptr;

    QLineEdit* searchBox_ = nullptr;
    QAction* searchButton_ = nullptr;
    LyricsEditor* editor_ = nullptr;
    QLabel* statusLine_ = nullptr;
    GradientProgress* progress_ = nullptr;
    TFormAbout* about_ = nullptr;
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* trayMenu_ = nullptr;

    std::vector<QPixmap> radarFrames_;
    int trayFrame_ = 0;
    QTimer trayCycle_;
    QTimer pendingRequestTimer_;  // on while a request waits for the downloader
    QTimer playerWatchTimer_;     // on while the player is watched
};

}  // namespace zelvaro
