/*
 * A non-modal preferences dialog whose page tree on the left picks one of six stacked pages; each
 * page is built once in the constructor and found again by its name. The controls write into the
 * settings holder through its setters, and only on a user action. The holder's controls-changed
 * callback calls ShowControls, which reads every value back from Controls() without letting any
 * widget signal run a setter again. The search-site list edits the holder's SearchSites directly:
 * a tick sets Enabled, and the arrows swap neighbours and refill the list. Close and Escape save
 * the settings, and the dialog stays open with a warning when the save fails.
 */
#include "plugin/preferences/preferences_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace zelvaro {
namespace {

// The window title, and also the title of the warning box shown when saving fails.
constexpr const char* kCaption = "Zelvaro Preferences";

// Shown read-only on the About page, in a box sized for four lines.
constexpr const char* kCredits =
    "With thanks to the libraries Zelvaro is built on: Qt (windows, 3D view, network), "
    "TagLib (lyrics in song tags), PCRE2 (the search sites' expressions), GStreamer "
    "(the host's sound) and FFTW (the spectrum under the lyrics).";

// Newest first: a line "v<version>, <date>", then the changes, each on a line of its own
// starting with "*".
constexpr const char* kReleaseNotes =
    "v" ZELVARO_VERSION
    ", 2026-12-13\n"
    "* Synchronised lyrics shown over a field of cubes that follows the music\n"
    "* Lyrics from lyric files, from ID3v2 and Lyrics3 tags, or searched on the web by "
    "the Zelvaro Agent\n"
    "* Timing editor for untimed lyrics\n"
    "* Ring buttons, mouse gestures, keys and the mouse wheel control the display\n"
    "* Preferences dialog: every setting takes effect at once; the search sites' order "
    "and choice\n"
    "* Settings and search sites written safely: a file is replaced whole or not at all\n";

// The tooltip of the "Exclude text in brackets" box on the Lyrics page.
constexpr const char* kExcludeBracketsHint =
    "Exclude text in brackets, eg \"Artist - Song (live)\" is searched as \"Artist - Song\"";

// A label with a link that opens through the desktop (web pages in the browser,
// mailto: in the mail program).
QLabel* LinkLabel(const QString& text, const QString& url, QWidget* parent) {
    // The parent owns the label.
    auto* label = new QLabel(parent);
    // Both the target and the shown text are HTML-escaped, so an ampersand or a quote in either
    // cannot break the anchor; a text "A & B" is shown as written.
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color: navy\">%2</a>")
                       .arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    // The activated href is opened through the desktop, and whether that succeeds is not checked.
    QObject::connect(label, &QLabel::linkActivated,
                     [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    return label;
}

// fromStdString reads the bytes as UTF-8.
QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// The page's group box, whose caption is the page's name.
QGroupBox* PageBox(const char* name) {
    // The box is created without a parent; the stacked widget takes it over in addWidget.
    return new QGroupBox(QString::fromLatin1(name));
}

}  // namespace

ElidedTextButton::ElidedTextButton(QWidget* parent) : QPushButton(parent) {
    // The path must not widen the fixed-size dialog.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedTextButton::SetFullText(const QString& text) {
    // The whole text is kept so that each resize elides again from the original rather than from
    // the already shortened text; the tooltip always shows it in full.
    fullText_ = text;
    setToolTip(text);
    ShowElided();
}

void ElidedTextButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    ShowElided();
}

void ElidedTextButton::ShowElided() {
    // Sixteen pixels are left for the button's frame, and the result is clamped at zero: a 200 px
    // button gets 184 px of text, and a 10 px button gets none.
    const int room = std::max(0, width() - 16);
    // Eliding in the middle keeps both the start and the end of the path visible.
    setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, room));
}

// Arrow clicks, the up and down keys and the wheel come through stepBy, but typing and setValue do
// not, so SpinClicked reports only steps, with the value already clamped to the range.
void SpinClickBox::stepBy(int steps) {
    QSpinBox::stepBy(steps);
    emit SpinClicked(value());
}

PreferencesDialog::PreferencesDialog(TSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(QString::fromLatin1(kCaption));
    // A fixed frame with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // Non-modal, so the display keeps running and taking input while the dialog is open.
    setModal(false);
    // ChooseLyricsDirectory calls through this member; by default it is Qt's folder dialog, which
    // starts at the given path and returns an empty string when cancelled.
    folderPicker_ = [](QWidget* owner, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, tr("Lyrics Directory"), start,
                                                 QFileDialog::ShowDirsOnly);
    };

    pages_ = new QStackedWidget(this);
    // The page area's order as designed.
    const std::pair<const char*, QWidget*> pages[] = {
        {kGeneral, BuildGeneralPage()},   {kAbout, BuildAboutPage()},
        {kDisplay, BuildDisplayPage()},   {kLyrics, BuildLyricsPage()},
        {kInternet, BuildInternetPage()}, {kVisualization, BuildVisualizationPage()},
    };
    for (const auto& [name, page] : pages) {
        pages_->addWidget(page);
        // The tree items are made from the same Latin-1 names, so the lookup in currentItemChanged
        // matches exactly.
        pageByName_[QString::fromLatin1(name)] = page;
    }

    pageTree_ = new QTreeWidget(this);
    pageTree_->setFixedWidth(137);
    closeButton_ = new QPushButton(tr("Close"), this);
    closeButton_->setFixedWidth(137);
    closeButton_->setDefault(true);
    connect(closeButton_, &QPushButton::clicked, this, &PreferencesDialog::CloseClicked);
    // The map and the stack must already exist, because SelectPage below fires currentItemChanged,
    // whose handler uses both.
    BuildPageTree();

    auto* left = new QVBoxLayout;
    left->addWidget(pageTree_, 1);
    left->addWidget(closeButton_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 4, 4);
    layout->addLayout(left);
    layout->addWidget(pages_, 1);
    // The fixed size is why the folder button must not grow with its path.
    setFixedSize(565, 389);

    // Selecting the About item fires currentItemChanged, which switches the stack to that page.
    SelectPage(QString::fromLatin1(kAbout));
    // This runs only after every page is built, because it fills widgets on all of them.
    ShowControls();
    // The guard keeps a holder that outlives the dialog from calling into it.
    settings_.SetControlsChangedCallback([dialog = QPointer<PreferencesDialog>(this)] {
        if (dialog) {
            dialog->ShowControls();
        }
    });
}

void PreferencesDialog::BuildPageTree() {
    pageTree_->setHeaderHidden(true);
    pageTree_->setRootIsDecorated(false);
    pageTree_->setItemsExpandable(false);
    pageTree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pageTree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The chosen page stays marked while another control has the focus.
    QPalette palette = pageTree_->palette();
    // The active highlight colours are copied into the inactive group.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    pageTree_->setPalette(palette);

    // The items are created without a parent; addChild and addTopLevelItems hand them to the tree.
    const auto node = [](const char* name) {
        return new QTreeWidgetItem(QStringList{QString::fromLatin1(name)});
    };
    QTreeWidgetItem* display = node(kDisplay);
    display->addChild(node(kVisualization));
    QTreeWidgetItem* lyrics = node(kLyrics);
    lyrics->addChild(node(kInternet));
    // Visualization sits under Display and Internet under Lyrics; the stack's order is different.
    pageTree_->addTopLevelItems({node(kGeneral), display, lyrics, node(kAbout)});
    // The user cannot collapse the items (not expandable), so after this the child pages stay
    // visible; ShowDialog expands them again.
    pageTree_->expandAll();

    connect(pageTree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A null item comes when the tree has no current item; a name missing from the map leaves
        // the page unchanged.
        if (item == nullptr) {
            return;
        }
        if (const auto page = pageByName_.find(item->text(0)); page != pageByName_.end()) {
            pages_->setCurrentWidget(page->second);
        }
    });
}

void PreferencesDialog::SelectPage(const QString& name) {
    // MatchRecursive is needed to find the child pages Visualization and Internet; an unknown name
    // changes nothing.
    const QList<QTreeWidgetItem*> found =
        pageTree_->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) {
        pageTree_->setCurrentItem(found.front());
    }
}

// The map is searched for the stack's current widget, and the result is an empty string when no
// page matches.
QString PreferencesDialog::CurrentPageName() const {
    for (const auto& [name, page] : pageByName_) {
        if (page == pages_->currentWidget()) {
            return name;
        }
    }
    return {};
}

// The setter is a member of TSettings taking the new checked state; the box belongs to `parent`.
QCheckBox* PreferencesDialog::SettingBox(const QString& text, void (TSettings::*setter)(bool),
                                         QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    // `clicked` comes from the user only; the setters' own updates run nothing.
    connect(box, &QCheckBox::clicked, this,
            [this, setter](bool checked) { (settings_.*setter)(checked); });
    return box;
}

QWidget* PreferencesDialog::BuildGeneralPage() {
    QGroupBox* page = PageBox(kGeneral);
    auto* folder = new QGroupBox(tr("Lyrics Directory"), page);
    // Its text, the folder caption, is set by ShowControls.
    lyricsDirButton_ = new ElidedTextButton(folder);
    connect(lyricsDirButton_, &QPushButton::clicked, this,
            &PreferencesDialog::ChooseLyricsDirectory);
    includeSubdirs_ = SettingBox(tr("Include Subdirectories in search"),
                                 &TSettings::SetIncludeSubDirectoriesInSearch, folder);
    auto* folderLayout = new QVBoxLayout(folder);
    folderLayout->addWidget(lyricsDirButton_);
    folderLayout->addWidget(includeSubdirs_);

    mouseGestures_ = SettingBox(tr("Use Mouse Gestures"), &TSettings::SetUseMouseGestures, page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(folder);
    layout->addSpacing(8);
    layout->addWidget(mouseGestures_);
    layout->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::BuildDisplayPage() {
    QGroupBox* page = PageBox(kDisplay);
    auto* general = new QGroupBox(tr("General"), page);
    showVisualization_ =
        SettingBox(tr("Show Visualization"), &TSettings::SetShowVisualization, general);
    showButtons_ = SettingBox(tr("Show Buttons"), &TSettings::SetShowButtons, general);
    animatedButtons_ = SettingBox(tr("Animated Buttons"), &TSettings::SetAnimateButtons, general);

    auto* sizeGroup = new QGroupBox(tr("Text Size"), general);
    textSize_ = new QSlider(Qt::Horizontal, sizeGroup);
    // The range is read from the holder only here; ShowControls later moves the position alone.
    textSize_->setRange(settings_.Controls().textSize.min, settings_.Controls().textSize.max);
    textSize_->setSingleStep(1);
    // A page step of one makes a click on the groove move the slider by one step, like the arrow
    // keys.
    textSize_->setPageStep(1);
    textSize_->setTickPosition(QSlider::TicksBelow);
    textSize_->setTickInterval(1);
    // Any change of position, by the user or by a program step: the holder applies it.
    connect(textSize_, &QSlider::valueChanged, this,
            [this](int position) { settings_.SetTextSizeSlider(position); });
    auto* sizeLayout = new QVBoxLayout(sizeGroup);
    sizeLayout->addWidget(textSize_);

    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(showVisualization_);
    generalLayout->addWidget(showButtons_);
    auto* indented = new QHBoxLayout;
    // The indent puts Animated Buttons under Show Buttons; ShowControls sets whether the box is
    // enabled from animatedButtonsEnabled.
    indented->addSpacing(12);
    indented->addWidget(animatedButtons_);
    generalLayout->addLayout(indented);
    generalLayout->addWidget(sizeGroup);

    auto* timed = new QGroupBox(tr("Timestamped Lyrics"), page);
    highlightLine_ = SettingBox(tr("Highlight Current Line"), &TSettings::SetHighlightLine, timed);
    scroll_ = SettingBox(tr("Scroll Lyrics"), &TSettings::SetScroll, timed);
    smoothScrolling_ = SettingBox(tr("Smooth Scrolling"), &TSettings::SetScrollSmooth, timed);
    auto* timedLayout = new QVBoxLayout(timed);
    timedLayout->addWidget(highlightLine_);
    timedLayout->addWidget(scroll_);
    auto* smoothIndented = new QHBoxLayout;
    // Smooth Scrolling is indented in the same way; its enabled state comes from
    // smoothScrollingEnabled.
    smoothIndented->addSpacing(12);
    smoothIndented->addWidget(smoothScrolling_);
    timedLayout->addLayout(smoothIndented);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(general);
    layout->addWidget(timed);
    layout->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::BuildLyricsPage() {
    QGroupBox* page = PageBox(kLyrics);
    auto* source = new QGroupBox(tr("Source"), page);
    searchId3v2_ =
        SettingBox(tr("Search ID3v2 Tag for lyrics"), &TSettings::SetSearchID3v2, source);
    searchLyrics3_ =
        SettingBox(tr("Search Lyrics3 Tag for lyrics"), &TSettings::SetSearchLyrics3, source);
    searchInternet_ =
        SettingBox(tr("Search Internet for Lyrics"), &TSettings::SetSearchInternet, source);
    excludeBrackets_ =
        SettingBox(tr("Exclude text in brackets"), &TSettings::SetExcludeTextInBrackets, source);
    excludeBrackets_->setToolTip(QString::fromLatin1(kExcludeBracketsHint));
    auto* sourceLayout = new QVBoxLayout(source);
    sourceLayout->addWidget(searchId3v2_);
    sourceLayout->addWidget(searchLyrics3_);
    sourceLayout->addWidget(searchInternet_);
    sourceLayout->addSpacing(12);
    sourceLayout->addWidget(excludeBrackets_);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(source);
    layout->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::BuildInternetPage() {
    QGroupBox* page = PageBox(kInternet);
    auto* label = new QLabel(tr("Search:"), page);

    siteList_ = new QTreeWidget(page);
    // Column 0 holds both the address and the tick box of each row.
    siteList_->setColumnCount(2);
    siteList_->setHeaderLabels({tr("Website"), tr("Comment")});
    siteList_->setColumnWidth(0, 145);
    siteList_->setColumnWidth(1, 219);
    siteList_->setRootIsDecorated(false);
    siteList_->setUniformRowHeights(true);
    siteList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    siteList_->setSelectionMode(QAbstractItemView::SingleSelection);
    siteList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // itemChanged also fires for rows that FillSiteList builds and for ticks set by the event
    // filter; SiteRowChanged sorts these out.
    connect(siteList_, &QTreeWidget::itemChanged, this, &PreferencesDialog::SiteRowChanged);
    // Space ticks the selected row from either column, not only from the address.
    siteList_->installEventFilter(this);

    const auto arrowButton = [page](Qt::ArrowType arrow) {
        auto* button = new QToolButton(page);
        button->setArrowType(arrow);
        button->setFixedSize(25, 25);
        return button;
    };
    upButton_ = arrowButton(Qt::UpArrow);
    upButton_->setToolTip(tr("Search this site earlier"));
    downButton_ = arrowButton(Qt::DownArrow);
    downButton_->setToolTip(tr("Search this site later"));
    // Up is -1 (searched earlier) and down is +1 (searched later), an index step within
    // SearchSites.
    connect(upButton_, &QToolButton::clicked, this, [this] { MoveSelectedSite(-1); });
    connect(downButton_, &QToolButton::clicked, this, [this] { MoveSelectedSite(+1); });

    addSiteButton_ = new QPushButton(tr("Add Website.."), page);
    // Without auto-default this button never becomes the dialog's default, so Enter still goes to
    // Close.
    addSiteButton_->setAutoDefault(false);
    // Whether the browser opens is the desktop's business.
    connect(addSiteButton_, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kAddSiteUrl))); });

    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(upButton_);
    arrows->addWidget(downButton_);
    arrows->addStretch(1);
    auto* grid = new QGridLayout(page);
    grid->addWidget(label, 0, 0);
    grid->addWidget(siteList_, 1, 0);
    grid->addLayout(arrows, 1, 1);
    grid->addWidget(addSiteButton_, 2, 0, Qt::AlignRight);
    return page;
}

QWidget* PreferencesDialog::BuildVisualizationPage() {
    QGroupBox* page = PageBox(kVisualization);
    auto* styleBox = new QGroupBox(tr("Visualization Style"), page);
    // The group is a QObject, not a widget, so the dialog owns it.
    style_ = new QButtonGroup(this);
    auto* styleLayout = new QHBoxLayout(styleBox);
    const char* const styles[] = {"Scrolling", "Plain"};
    // Each button's id equals its index in `styles`; SetVisStyle receives that id, and
    // ShowControls maps visStyleIndex back through button().
    for (int index = 0; index < 2; ++index) {
        auto* item = new QRadioButton(tr(styles[index]), styleBox);
        style_->addButton(item, index);
        styleLayout->addWidget(item);
    }
    // idClicked comes only from the user, so checking a button in ShowControls sends nothing to
    // the holder.
    connect(style_, &QButtonGroup::idClicked, this,
            [this](int index) { settings_.SetVisStyle(index); });

    auto* options = new QGroupBox(tr("Visualization Options"), page);
    auto* radiusGroup = new QGroupBox(tr("Visualization Radius"), options);
    radius_ = new SpinClickBox(radiusGroup);
    // This range is fixed here, unlike the sliders, whose ranges come from the holder.
    radius_->setRange(0, 18);
    radius_->setFixedWidth(121);
    // Only steps reach the holder: a value typed into the box is not passed on.
    connect(radius_, &SpinClickBox::SpinClicked, this,
            [this](int position) { settings_.VisRadiusSpinClicked(position); });
    auto* radiusLayout = new QHBoxLayout(radiusGroup);
    radiusLayout->addWidget(radius_);
    radiusLayout->addStretch(1);

    auto* scaleGroup = new QGroupBox(tr("Visualization Scale"), options);
    scale_ = new QSlider(Qt::Horizontal, scaleGroup);
    scale_->setRange(settings_.Controls().visScale.min, settings_.Controls().visScale.max);
    scale_->setSingleStep(1);
    connect(scale_, &QSlider::valueChanged, this,
            [this](int position) { settings_.SetVisScaleSlider(position); });
    scaleLabel_ = new QLabel(scaleGroup);
    // Reserves room for the label, whose text comes from the holder.
    scaleLabel_->setMinimumWidth(40);
    auto* scaleLayout = new QHBoxLayout(scaleGroup);
    scaleLayout->addWidget(scale_, 1);
    scaleLayout->addWidget(scaleLabel_);

    beatDetection_ =
        SettingBox(tr("Enable Beat Detection"), &TSettings::SetVisEnableBeatDetection, options);
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(radiusGroup);
    optionsLayout->addWidget(scaleGroup);
    optionsLayout->addWidget(beatDetection_);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(styleBox);
    layout->addWidget(options);
    layout->addStretch(1);
    return page;
}

QWidget* PreferencesDialog::BuildAboutPage() {
    QGroupBox* page = PageBox(kAbout);
    auto* name = new QLabel(QStringLiteral("Zelvaro"), page);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    versionLabel_ = new QLabel(page);

    // The home page link shows its own address as its text.
    homePageLink_ = LinkLabel(QString::fromLatin1(kPreferencesHomePageUrl),
                              QString::fromLatin1(kPreferencesHomePageUrl), page);
    forumLink_ = LinkLabel(tr("Zelvaro Forum"), QString::fromLatin1(kPreferencesForumUrl), page);
    // It shows the support address, and its target is the mail URL.
    emailLink_ = LinkLabel(QString::fromLatin1(kPreferencesSupportAddress),
                           QString::fromLatin1(kPreferencesSupportMailUrl), page);
    auto* links = new QGridLayout;
    links->setContentsMargins(8, 0, 0, 0);
    links->setColumnMinimumWidth(0, 64);
    links->setColumnStretch(2, 1);
    // Column 0 holds the captions at a width of at least 64 px; the stretch on column 2 keeps the
    // links at the left.
    const std::pair<QString, QLabel*> rows[] = {
        {tr("Homepage:"), homePageLink_}, {tr("Forum:"), forumLink_}, {tr("Email:"), emailLink_}};
    int row = 0;
    for (const auto& [text, link] : rows) {
        links->addWidget(new QLabel(text, page), row, 0);
        links->addWidget(link, row, 1, Qt::AlignLeft);
        ++row;
    }

    credits_ = new QPlainTextEdit(page);
    credits_->setPlainText(QString::fromLatin1(kCredits));
    credits_->setReadOnly(true);
    credits_->setFrameShape(QFrame::NoFrame);
    // With no frame and a transparent viewport, the credits read as plain text on the page.
    credits_->viewport()->setAutoFillBackground(false);
    credits_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for the whole text, which has no scroll bar.
    credits_->setFixedHeight(credits_->fontMetrics().lineSpacing() * 4 + 12);

    releaseNotes_ = new QPlainTextEdit(page);
    releaseNotes_->setPlainText(QString::fromLatin1(kReleaseNotes));
    releaseNotes_->setReadOnly(true);
    // The release notes take the page's remaining height (stretch 1 below) and can always be
    // scrolled.
    releaseNotes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(name);
    auto* version = new QHBoxLayout;
    version->addSpacing(8);
    version->addWidget(versionLabel_);
    layout->addLayout(version);
    layout->addLayout(links);
    layout->addWidget(credits_);
    layout->addWidget(releaseNotes_, 1);
    return page;
}

QAbstractButton* PreferencesDialog::StyleButton(int index) const {
    // Returns null for an index that is not an id in the group.
    return style_->button(index);
}

// Runs from the constructor and from the holder's callback; every value shown comes from
// Controls(), which the holder prepares.
void PreferencesDialog::ShowControls() {
    const SettingsControls& c = settings_.Controls();
    versionLabel_->setText(FromStd(c.versionLabel));
    lyricsDirButton_->SetFullText(FromStd(c.lyricsDirCaption));

    // Check boxes run their setters on `clicked` only, which setChecked never sends.
    const std::pair<QCheckBox*, bool> boxes[] = {
        {includeSubdirs_, c.includeSubdirectories},
        {mouseGestures_, c.useMouseGestures},
        {showVisualization_, c.showVisualization},
        {showButtons_, c.showButtons},
        {animatedButtons_, c.animatedButtons},
        {highlightLine_, c.highlightLine},
        {scroll_, c.scroll},
        {smoothScrolling_, c.smoothScrolling},
        {searchId3v2_, c.searchId3v2},
        {searchLyrics3_, c.searchLyrics3},
        {searchInternet_, c.searchInternet},
        {excludeBrackets_, c.excludeTextInBrackets},
        {beatDetection_, c.beatDetection},
    };
    for (const auto& [box, checked] : boxes) {
        box->setChecked(checked);
    }
    // The holder decides whether a dependent box is enabled, not the dialog.
    animatedButtons_->setEnabled(c.animatedButtonsEnabled);
    smoothScrolling_->setEnabled(c.smoothScrollingEnabled);

    {
        // The holder has moved its sliders already; their handlers must not run twice.
        const QSignalBlocker textSizeQuiet(textSize_);
        const QSignalBlocker scaleQuiet(scale_);
        const QSignalBlocker radiusQuiet(radius_);
        textSize_->setValue(c.textSize.position);
        scale_->setValue(c.visScale.position);
        radius_->setValue(c.visRadiusSpin);
    }
    // The scale's label text comes ready-made from the holder.
    scaleLabel_->setText(FromStd(c.visScaleLabel));

    // A style the file names but the group lacks selects no item.
    if (QAbstractButton* item = style_->button(c.visStyleIndex)) {
        item->setChecked(true);
    } else if (QAbstractButton* checked = style_->checkedButton()) {
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // turned off for that one step.
        style_->setExclusive(false);
        checked->setChecked(false);
        style_->setExclusive(true);
    }

    // FillSiteList clears the list and with it the selection, so the list is rebuilt only when it
    // no longer matches.
    if (!SiteListShowsSearchSites()) {
        FillSiteList();
    }
}

// True only when the counts match and each row's address, comment and tick agree with the site at
// the same index.
bool PreferencesDialog::SiteListShowsSearchSites() const {
    const FilterList& sites = settings_.SearchSites;
    if (static_cast<std::size_t>(siteList_->topLevelItemCount()) != sites.size()) {
        return false;
    }
    for (std::size_t n = 0; n < sites.size(); ++n) {
        const QTreeWidgetItem* row = siteList_->topLevelItem(static_cast<int>(n));
        if (row->text(0) != FromStd(sites[n].Url) ||
            row->text(1) != FromStd(sites[n].Description) ||
            (row->checkState(0) == Qt::Checked) != sites[n].Enabled) {
            return false;
        }
    }
    return true;
}

void PreferencesDialog::FillSiteList() {
    // std::exchange keeps the earlier flag so that a nested call restores it; while it is set,
    // SiteRowChanged ignores the rows being built.
    const bool wasFilling = std::exchange(fillingSiteList_, true);
    siteList_->clear();
    QList<QTreeWidgetItem*> rows;
    for (const TFilter& site : settings_.SearchSites) {
        auto* row = new QTreeWidgetItem(QStringList{FromStd(site.Url), FromStd(site.Description)});
        // The rows are not editable, only checkable and selectable.
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        row->setCheckState(0, site.Enabled ? Qt::Checked : Qt::Unchecked);
        rows.push_back(row);
    }
    siteList_->addTopLevelItems(rows);
    fillingSiteList_ = wasFilling;
}

void PreferencesDialog::SiteRowChanged(QTreeWidgetItem* item, int column) {
    // Only column 0 holds the tick; changes reported for the comment column are ignored.
    if (fillingSiteList_ || column != 0) {
        return;
    }
    const int index = siteList_->indexOfTopLevelItem(item);
    FilterList& sites = settings_.SearchSites;
    // A row whose index has no site, because the list and SearchSites are out of step, changes
    // nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= sites.size()) {
        return;
    }
    // This writes straight into the holder's list without a setter, so no callback follows; the
    // change reaches disk only when Close saves.
    sites[static_cast<std::size_t>(index)].Enabled = item->checkState(0) == Qt::Checked;
}

bool PreferencesDialog::eventFilter(QObject* watched, QEvent* event) {
    // Space toggles the current row's tick whichever column has focus; setCheckState fires
    // itemChanged, which updates Enabled.
    if (watched == siteList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        if (QTreeWidgetItem* row = siteList_->currentItem()) {
            const bool ticked = row->checkState(0) == Qt::Checked;
            row->setCheckState(0, ticked ? Qt::Unchecked : Qt::Checked);
        }
        // The key is consumed even when no row is current, so the tree's own Space handling never
        // runs.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Swaps the selected site with its neighbour in SearchSites, rebuilds the list and selects the
// moved row again.
void PreferencesDialog::MoveSelectedSite(int step) {
    const QList<QTreeWidgetItem*> selected = siteList_->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    FilterList& sites = settings_.SearchSites;
    int index = siteList_->indexOfTopLevelItem(selected.front());
    const int target = index + step;
    // Out-of-range moves swap nothing: with three sites, index 2 stepping +1 gives target 3, so
    // row 2 stays selected; index 1 stepping -1 swaps sites 1 and 0 and selects row 0.
    if (index >= 0 && target >= 0 && static_cast<std::size_t>(target) < sites.size()) {
        std::swap(sites[static_cast<std::size_t>(index)], sites[static_cast<std::size_t>(target)]);
        index = target;
    }
    // The list is always rebuilt from SearchSites, which loses the selection, so it is set again
    // below.
    FillSiteList();
    // topLevelItem gives null for index -1, so nothing is selected then.
    if (QTreeWidgetItem* row = siteList_->topLevelItem(index)) {
        siteList_->setCurrentItem(row);
        row->setSelected(true);
    }
}

void PreferencesDialog::ChooseLyricsDirectory() {
    // The picker starts at the current folder, and an empty result means it was cancelled.
    const QString chosen = folderPicker_(this, FromStd(settings_.LyricsDir));
    if (!chosen.isEmpty()) {
        settings_.SetLyricsDir(chosen.toStdString());
    }
    // The picker may have sent the dialog behind the display.
    ShowDialog();
}

void PreferencesDialog::ShowDialog() {
    // Expanding again keeps both child pages visible; raise and activate bring an already open
    // dialog to the front.
    pageTree_->expandAll();
    show();
    raise();
    activateWindow();
}

void PreferencesDialog::CloseClicked() {
    // Two kinds of failure are combined, the file error first: fileError "disk full" and a report
    // "R" give "Settings not saved: disk full" followed by "R" on the next line.
    const SettingsSaveResult saved = settings_.SaveSettings();
    std::string failures = saved.fileError.empty() ? "" : "Settings not saved: " + saved.fileError;
    if (const std::string report = saved.Report(); !report.empty()) {
        failures += (failures.empty() ? "" : "\n") + report;
    }
    if (!failures.empty()) {
        // The dialog stays open, so the user can try again.
        QMessageBox::warning(this, QString::fromLatin1(kCaption), FromStd(failures));
        return;
    }
    hide();
}

// Escape takes the same path as Close: save, and hide only when the save succeeded.
void PreferencesDialog::reject() {
    CloseClicked();
}

void PreferencesDialog::closeEvent(QCloseEvent* event) {
    // Not QDialog's own handling, which would reject() and so save.
    event->accept();
}

}  // namespace zelvaro
