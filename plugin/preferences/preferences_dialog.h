#pragma once
// PreferencesDialog: the design's `TSettings` dialog, "Zelvaro Preferences".
//
// The settings holder (plugin/core/settings) keeps the values and the state of every
// control (`SettingsControls`); this dialog only shows that state and turns the user's
// actions into the holder's setters and handlers. A setter called from anywhere (the
// file, a key of the display, the mouse wheel) moves its control through the holder's
// controls-changed callback; programmatic updates never run a handler again, so there is
// no feedback between the two.
//
// Modeless; the close box hides it without saving, Close (also Enter and Escape) saves
// and hides, or reports what could not be saved and stays open.

#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <functional>
#include <map>

#include "plugin/core/settings/settings.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSlider;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

namespace zelvaro {

// Where the About page's links and the add-site button lead.
inline constexpr const char* kPreferencesHomePageUrl = "https://zelvaro.example/";
inline constexpr const char* kPreferencesForumUrl =
    "https://zelvaro.example/modules.php?name=Forums";
inline constexpr const char* kPreferencesSupportAddress = "support@zelvaro.example";
// A new mail to the support address, with the recipient's display name "Zelvaro".
inline constexpr const char* kPreferencesSupportMailUrl =
    "mailto:Zelvaro%20%3Csupport@zelvaro.example%3E";
inline constexpr const char* kAddSiteUrl = "https://zelvaro.example/addsite";

// A button that shows a long text (a folder path) shortened in the middle to its
// width; the whole text is its tool tip.
class ElidedTextButton final : public QPushButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedTextButton)

public:
    explicit ElidedTextButton(QWidget* parent);
    void SetFullText(const QString& text);
    [[nodiscard]] const QString& FullText() const { return fullText_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowElided();
    QString fullText_;
};

// A number box whose value is taken only from its spin buttons (clicks, arrow keys,
// wheel): typing alone changes no setting.
class SpinClickBox final : public QSpinBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpinClickBox)

public:
    explicit SpinClickBox(QWidget* parent) : QSpinBox(parent) {}
    void stepBy(int steps) override;

signals:
    void SpinClicked(int position);
};

class PreferencesDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesDialog)

public:
    // Chooses a folder, starting at `start`; an empty result means cancelled.
    using FolderPicker = std::function<QString(QWidget* parent, const QString& start)>;

    // Created hidden. `settings` must outlive every use of the dialog; the dialog does
    // not touch it when destroyed, so either may go first.
    PreferencesDialog(TSettings& settings, QWidget* parent);

    // Shows the dialog (or brings it to the front when shown already) with the whole
    // page tree expanded; the page shown last stays.
    void ShowDialog();
    // Rebuilds the site list's rows from the holder's SearchSites.
    void FillSiteList();
    // The Close button: saves, then hides; a failure is shown and the dialog stays.
    void CloseClicked();
    // The folder picker the lyrics-folder button opens (tests give their own).
    void SetFolderPicker(FolderPicker picker) { folderPicker_ = std::move(picker); }

    // The names of the pages, as the tree and the group boxes show them.
    static constexpr const char* kGeneral = "General";
    static constexpr const char* kDisplay = "Display";
    static constexpr const char* kVisualization = "Visualization";
    static constexpr const char* kLyrics = "Lyrics";
    static constexpr const char* kInternet = "Internet";
    static constexpr const char* kAbout = "About";

    // The parts, for the display window's integration and for tests.
    [[nodiscard]] QTreeWidget* PageTree() const { return pageTree_; }
    [[nodiscard]] QString CurrentPageName() const;
    // Selects a page through its tree node, as a click on it does.
    void SelectPage(const QString& name);
    [[nodiscard]] QPushButton* CloseButton() const { return closeButton_; }
    [[nodiscard]] ElidedTextButton* LyricsDirectoryButton() const { return lyricsDirButton_; }
    [[nodiscard]] QCheckBox* IncludeSubdirectoriesBox() const { return includeSubdirs_; }
    [[nodiscard]] QCheckBox* MouseGesturesBox() const { return mouseGestures_; }
    [[nodiscard]] QCheckBox* ShowVisualizationBox() const { return showVisualization_; }
    [[nodiscard]] QCheckBox* ShowButtonsBox() const { return showButtons_; }
    [[nodiscard]] QCheckBox* AnimatedButtonsBox() const { return animatedButtons_; }
    [[nodiscard]] QSlider* TextSizeSlider() const { return textSize_; }
    [[nodiscard]] QCheckBox* HighlightLineBox() const { return highlightLine_; }
    [[nodiscard]] QCheckBox* ScrollBox() const { return scroll_; }
    [[nodiscard]] QCheckBox* SmoothScrollingBox() const { return smoothScrolling_; }
    [[nodiscard]] QCheckBox* SearchId3v2Box() const { return searchId3v2_; }
    [[nodiscard]] QCheckBox* SearchLyrics3Box() const { return searchLyrics3_; }
    [[nodiscard]] QCheckBox* SearchInternetBox() const { return searchInternet_; }
    [[nodiscard]] QCheckBox* ExcludeBracketsBox() const { return excludeBrackets_; }
    [[nodiscard]] QAbstractButton* StyleButton(int index) const;
    [[nodiscard]] SpinClickBox* RadiusBox() const { return radius_; }
    [[nodiscard]] QSlider* ScaleSlider() const { return scale_; }
    [[nodiscard]] QLabel* ScaleLabel() const { return scaleLabel_; }
    [[nodiscard]] QCheckBox* BeatDetectionBox() const { return beatDetection_; }
    [[nodiscard]] QTreeWidget* SiteList() const { return siteList_; }
    [[nodiscard]] QToolButton* UpButton() const { return upButton_; }
    [[nodiscard]] QToolButton* DownButton() const { return downButton_; }
    [[nodiscard]] QPushButton* AddSiteButton() const { return addSiteButton_; }
    [[nodiscard]] QLabel* VersionLabel() const { return versionLabel_; }
    [[nodiscard]] QLabel* HomePageLink() const { return homePageLink_; }
    [[nodiscard]] QLabel* ForumLink() const { return forumLink_; }
    [[nodiscard]] QLabel* EmailLink() const { return emailLink_; }
    [[nodiscard]] QPlainTextEdit* Credits() const { return credits_; }
    [[nodiscard]] QPlainTextEdit* ReleaseNotes() const { return releaseNotes_; }

protected:
    // The close box: hidden without saving; the changes stay in effect.
    void closeEvent(QCloseEvent* event) override;
    // Escape: Close is the cancel button as well.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildDisplayPage();
    QWidget* BuildLyricsPage();
    QWidget* BuildInternetPage();
    QWidget* BuildVisualizationPage();
    QWidget* BuildAboutPage();
    void BuildPageTree();
    // A check box that calls `setter` with its state when the user toggles it.
    QCheckBox* SettingBox(const QString& text, void (TSettings::*setter)(bool), QWidget* parent);

    // Brings every control into line with the holder's control state.
    void ShowControls();
    [[nodiscard]] bool SiteListShowsSearchSites() const;
    void ChooseLyricsDirectory();
    void SiteRowChanged(QTreeWidgetItem* item, int column);
    // Moves the selected site one place (-1 up, +1 down) and selects it again.
    void MoveSelectedSite(int step);

    TSettings& settings_;
    FolderPicker folderPicker_;
    // True while FillSiteList builds the rows: their check states are not the user's.
    bool fillingSiteList_ = false;

    QTreeWidget* pageTree_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::map<QString, QWidget*> pageByName_;
    QPushButton* closeButton_ = nullptr;

    ElidedTextButton* lyricsDirButton_ = nullptr;
    QCheckBox* includeSubdirs_ = nullptr;
    QCheckBox* mouseGestures_ = nullptr;
    QCheckBox* showVisualization_ = nullptr;
    QCheckBox* showButtons_ = nullptr;
    QCheckBox* animatedButtons_ = nullptr;
    QSlider* textSize_ = nullptr;
    QCheckBox* highlightLine_ = nullptr;
    QCheckBox* scroll_ = nullptr;
    QCheckBox* smoothScrolling_ = nullptr;
    QCheckBox* searchId3v2_ = nullptr;
    QCheckBox* searchLyrics3_ = nullptr;
    QCheckBox* searchInternet_ = nullptr;
    QCheckBox* excludeBrackets_ = nullptr;
    QButtonGroup* style_ = nullptr;
    SpinClickBox* radius_ = nullptr;
    QSlider* scale_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
    QCheckBox* beatDetection_ = nullptr;
    QTreeWidget* siteList_ = nullptr;
    QToolButton* upButton_ = nullptr;
    QToolButton* downButton_ = nullptr;
    QPushButton* addSiteButton_ = nullptr;
    QLabel* versionLabel_ = nullptr;
    QLabel* homePageLink_ = nullptr;
    QLabel* forumLink_ = nullptr;
    QLabel* emailLink_ = nullptr;
    QPlainTextEdit* credits_ = nullptr;
    QPlainTextEdit* releaseNotes_ = nullptr;
};

}  // namespace zelvaro
