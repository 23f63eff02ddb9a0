// The preferences dialog on a real settings holder (offscreen): every control reaches
// its setting and the display, setters called from elsewhere move their controls, the
// site list's merge, order and choices reach UserFilters.ini, and Close, the close box
// and failed saves behave as the user expects.

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>

#include "shared/filters/filter.h"
#include "tests/plugin/preferences/preferences_session.h"
#include "tests/support/temp_dir.h"

// Receives the addresses the dialog asks the desktop to open.
class UrlCatcher final : public QObject {
    Q_OBJECT

public:
    // The addresses in the order the dialog opened them.
    std::vector<QUrl> opened;

public slots:
    // A slot, because QDesktopServices::setUrlHandler calls it by the name "Open".
    void Open(const QUrl& url) { opened.push_back(url); }
};

namespace zelvaro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::PreferencesSession;

// One row of the site list as shown: the address, the comment and the tick. Ticked defaults to
// true, so expectations need to spell out only the unticked rows; operator<< lets gmock print rows
// that differ.
struct Row {
    std::string website;
    std::string comment;
    bool ticked = true;
    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& r) {
        return out << "{" << r.website << ", " << r.comment << ", " << r.ticked << "}";
    }
};

// A maker site; the default expression captures the whole page.
TFilter Site(const std::string& url, const std::string& description,
             const std::string& expression = "(.*)") {
    TFilter f;
    f.Url = url;
    f.Description = description;
    f.Author = "someone";
    f.RegExpr = expression;
    return f;
}

class PreferencesDialogTest : public ::testing::Test {
protected:
    PreferencesDialogTest() {
        // The session is given the plug-ins folder with a trailing slash, as the agent test also
        // passes it.
        plugins = dir.path().string() + "/Plugins/";
        std::filesystem::create_directories(zelvaro);
    }

    // Replaces any earlier session, destroying its dialog, so each call loads the settings anew
    // from the files, as a restarted plug-in would.
    PreferencesSession& Start() {
        session = std::make_unique<PreferencesSession>(plugins);
        return *session;
    }
    PreferencesDialog& Dialog() { return *session->dialog; }
    TSettings& Settings() { return session->settings; }

    void WriteMakerSites(const FilterList& sites) {
        ASSERT_EQ(SaveFilterList(sites, zelvaro / "Filters.ini"), "");
    }

    // Reads the widget itself: column 0 holds the address and the tick, column 1 the comment.
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        QTreeWidget* list = Dialog().SiteList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(),
                            item->checkState(0) == Qt::Checked});
        }
        return rows;
    }
    // Reads the settings holder rather than the widget, so it shows the order that will be saved.
    std::vector<std::string> SiteUrls() const {
        std::vector<std::string> urls;
        for (const TFilter& f : session->settings.SearchSites) {
            urls.push_back(f.Url);
        }
        return urls;
    }

    // The Internet page in front, as the user sees it.
    void OpenInternetPage() {
        Dialog().ShowDialog();
        Dialog().SelectPage(PreferencesDialog::kInternet);
        QApplication::processEvents();
    }
    // Clicks the middle of the given column in the row, using the header's section position, so
    // that column 1 lands on the comment rather than on the address.
    void ClickRow(int row, int column = 0) {
        QTreeWidget* list = Dialog().SiteList();
        const QRect place = list->visualItemRect(list->topLevelItem(row));
        const int x =
            list->header()->sectionViewportPosition(column) + list->columnWidth(column) / 2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, place.center().y()));
    }
    // Selects the row by its address or its comment and presses Space.
    void ToggleRow(int row, int column = 0) {
        ClickRow(row, column);
        QTest::keyClick(Dialog().SiteList(), Qt::Key_Space);
    }
    // Marks the rows shown now, to tell whether the list was rebuilt since.
    void MarkRows() {
        // Items created by a rebuild lack this role value, so RowsMarked tells an old list from a
        // new one.
        QTreeWidget* list = Dialog().SiteList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            list->topLevelItem(i)->setData(0, Qt::UserRole, true);
        }
    }
    // Looks at the first row only; an empty list counts as not marked.
    bool RowsMarked() {
        QTreeWidgetItem* first = Dialog().SiteList()->topLevelItem(0);
        return first != nullptr && first->data(0, Qt::UserRole).toBool();
    }
    // Returns -1 unless exactly one row is selected.
    int SelectedRow() {
        QTreeWidget* list = Dialog().SiteList();
        const auto selected = list->selectedItems();
        return selected.size() == 1 ? list->indexOfTopLevelItem(selected.front()) : -1;
    }

    // Presses Close; a message box that comes up is answered and its text returned.
    std::string PressClose() {
        // The message box runs its own event loop inside the click, so this timer, checking every
        // 10 ms, is what answers it; when no box comes up the result stays empty.
        std::string shown;
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text().toStdString();
                box->accept();
                answer.stop();
            }
        });
        answer.start();
        QTest::mouseClick(Dialog().CloseButton(), Qt::LeftButton);
        return shown;
    }

    std::string ReadZelvaroFile(const char* name) const {
        return testing::ReadBytes(zelvaro / name);
    }

    testing::TempDir dir;
    std::string plugins;
    std::filesystem::path zelvaro = dir.path() / "Plugins" / "Zelvaro";
    std::unique_ptr<PreferencesSession> session;
};

// Also used for the style radio buttons, which likewise have their indicator at the left.
void ClickBox(QAbstractButton* box) {
    // On the indicator, where a user clicks.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// On first run there is no UserFilters.ini; Close writes one section per maker site and nothing
// more, and reading the file back gives exactly the list the settings hold.
TEST_F(PreferencesDialogTest, FirstRunListsTheMakersSitesTickedAndCloseWritesOneSectionEach) {
    WriteMakerSites(
        {Site("www.a.test", "Site A"), Site("www.b.test", "Site B"), Site("www.c.test", "Site C")});
    Start();
    EXPECT_FALSE(std::filesystem::exists(zelvaro / "UserFilters.ini"));
    EXPECT_THAT(Rows(), ElementsAre(Row{"www.a.test", "Site A"}, Row{"www.b.test", "Site B"},
                                    Row{"www.c.test", "Site C"}));
    QTreeWidget* list = Dialog().SiteList();
    EXPECT_EQ(list->headerItem()->text(0), "Website");
    EXPECT_EQ(list->headerItem()->text(1), "Comment");

    OpenInternetPage();
    EXPECT_EQ(PressClose(), "");
    EXPECT_FALSE(Dialog().isVisible());
    const std::string user = ReadZelvaroFile("UserFilters.ini");
    for (const char* section : {"[Filter0]", "[Filter1]", "[Filter2]"}) {
        EXPECT_THAT(user, HasSubstr(section));
    }
    EXPECT_THAT(user, ::testing::Not(HasSubstr("[Filter3]")));
    EXPECT_EQ(ReadFilterFile(zelvaro / "UserFilters.ini", true), Settings().SearchSites);
}

// C is moved to the top and unticked; after the maker's update C keeps that place and choice while
// its comment and expression come from the new Filters.ini, and the new D is added ticked at the
// end.
TEST_F(PreferencesDialogTest, UntickedSiteMovedToTheTopKeepsPlaceAndChoiceWhenTheMakerUpdates) {
    WriteMakerSites({Site("www.a.test", "Site A"), Site("www.b.test", "Site B"),
                     Site("www.c.test", "Site C", "old (.*)")});
    Start();
    OpenInternetPage();
    ClickRow(2);
    QTest::mouseClick(Dialog().UpButton(), Qt::LeftButton);
    QTest::mouseClick(Dialog().UpButton(), Qt::LeftButton);
    EXPECT_EQ(SelectedRow(), 0);
    ToggleRow(0);
    EXPECT_THAT(Rows(), ElementsAre(Row{"www.c.test", "Site C", false}, Row{"www.a.test", "Site A"},
                                    Row{"www.b.test", "Site B"}));
    EXPECT_EQ(PressClose(), "");

    // The agent replaces Filters.ini: new expressions for C and a new site D.
    WriteMakerSites({Site("www.a.test", "Site A"), Site("www.b.test", "Site B"),
                     Site("www.c.test", "Site C, new", "new (.*)"), Site("www.d.test", "Site D")});
    Start();
    EXPECT_THAT(Rows(),
                ElementsAre(Row{"www.c.test", "Site C, new", false}, Row{"www.a.test", "Site A"},
                            Row{"www.b.test", "Site B"}, Row{"www.d.test", "Site D", true}));
    EXPECT_EQ(Settings().SearchSites[0].RegExpr, "new (.*)");
    // The agent builds the same list from the same files.
    EXPECT_EQ(LoadFilterFiles(zelvaro / "UserFilters.ini", zelvaro / "Filters.ini"),
              Settings().SearchSites);
}

// Each case restarts with a, b, c, since no Close has written a user file.
TEST_F(PreferencesDialogTest, UpAndDownMoveTheSelectedSiteAndKeepItSelected) {
    WriteMakerSites({Site("a", "A"), Site("b", "B"), Site("c", "C")});
    struct Case {
        int row;
        bool up;
        std::vector<std::string> order;
        int selected;
    };
    const Case cases[] = {
        {0, true, {"a", "b", "c"}, 0},   // the first row cannot go up
        {2, false, {"a", "b", "c"}, 2},  // the last row cannot go down
        {1, true, {"b", "a", "c"}, 0},
        {1, false, {"a", "c", "b"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Start();
        OpenInternetPage();
        ClickRow(c.row);
        // Marked after the click, so a rebuild caused by the button shows as unmarked rows.
        MarkRows();
        QTest::mouseClick(c.up ? Dialog().UpButton() : Dialog().DownButton(), Qt::LeftButton);
        EXPECT_EQ(SiteUrls(), c.order);
        EXPECT_EQ(SelectedRow(), c.selected);
        EXPECT_FALSE(RowsMarked());  // rebuilt even when nothing moved
        EXPECT_EQ(Rows()[static_cast<std::size_t>(c.selected)].website,
                  c.order[static_cast<std::size_t>(c.selected)]);
    }
}

// With nothing selected neither button changes the order or rebuilds the list.
TEST_F(PreferencesDialogTest, UpAndDownDoNothingWithoutASelection) {
    WriteMakerSites({Site("a", "A"), Site("b", "B")});
    Start();
    OpenInternetPage();
    MarkRows();
    for (QToolButton* button : {Dialog().UpButton(), Dialog().DownButton()}) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_EQ(SiteUrls(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(RowsMarked());  // not rebuilt
    EXPECT_EQ(SelectedRow(), -1);
}

// The user file puts b first and switched off, so a follows it. Row 1 (a) is already last, so Down
// moves nothing but still rebuilds the list, and neither that rebuild nor FillSiteList changes a
// choice.
TEST_F(PreferencesDialogTest, RowsBuiltByTheListAreNotTakenAsTheUsersChoice) {
    WriteMakerSites({Site("a", "A"), Site("b", "B")});
    testing::WriteBytes(zelvaro / "UserFilters.ini", "[Filter0]\r\nUrl=b\r\nEnabled=0\r\n");
    Start();
    OpenInternetPage();
    // Rebuilding (a move) shows every site as it is, ticking nothing on its own.
    ClickRow(1);
    QTest::mouseClick(Dialog().DownButton(), Qt::LeftButton);
    Dialog().FillSiteList();
    EXPECT_THAT(Rows(), ElementsAre(Row{"b", "B", false}, Row{"a", "A", true}));
    EXPECT_FALSE(Settings().SearchSites[0].Enabled);
    ToggleRow(0);
    EXPECT_TRUE(Settings().SearchSites[0].Enabled);
    // Selecting the row by its comment column and pressing Space unticks a as well.
    ToggleRow(1, 1);
    EXPECT_FALSE(Settings().SearchSites[1].Enabled);
    EXPECT_THAT(Rows(), ElementsAre(Row{"b", "B", true}, Row{"a", "A", false}));
}

// b's place and choice come from the first section naming it, [Mine], not from the later Filter1
// that ticks it; its comment comes from the maker file. Close keeps the [Mine] section as it was,
// and a second start shows the same rows.
TEST_F(PreferencesDialogTest, TwoSectionsWithOneUrlKeepTheFirstPlaceAndTheLastTexts) {
    WriteMakerSites({Site("a", "A"), Site("b", "B from maker")});
    // A section of the user's own at the top decides b's place and choice for good.
    testing::WriteBytes(zelvaro / "UserFilters.ini",
                        "[Mine]\r\nUrl=b\r\nEnabled=0\r\nDescription=mine\r\n"
                        "[Filter0]\r\nUrl=a\r\nEnabled=1\r\n"
                        "[Filter1]\r\nUrl=b\r\nEnabled=1\r\n");
    Start();
    EXPECT_THAT(Rows(), ElementsAre(Row{"b", "B from maker", false}, Row{"a", "A", true}));
    Dialog().ShowDialog();
    EXPECT_EQ(PressClose(), "");
    EXPECT_THAT(ReadZelvaroFile("UserFilters.ini"),
                HasSubstr("[Mine]\r\nUrl=b\r\nEnabled=0\r\nDescription=mine\r\n"));
    Start();
    EXPECT_THAT(Rows(), ElementsAre(Row{"b", "B from maker", false}, Row{"a", "A", true}));
}

// The label is the scale times 200: End gives 1.5 and "300%", Home gives 0.05 and "10%".
TEST_F(PreferencesDialogTest, ScaleSliderGivesTheScaleAndItsLabel) {
    struct Case {
        Qt::Key key;
        float scale;
        const char* label;
    };
    Start();
    Dialog().ShowDialog();
    Dialog().SelectPage(PreferencesDialog::kVisualization);
    for (const Case& c : {Case{Qt::Key_End, 1.5f, "300%"}, Case{Qt::Key_Home, 0.05f, "10%"}}) {
        QTest::keyClick(Dialog().ScaleSlider(), c.key);
        EXPECT_FLOAT_EQ(Settings().Scale, c.scale);
        EXPECT_FLOAT_EQ(session->display.scale, c.scale);
        EXPECT_EQ(Dialog().ScaleLabel()->text().toStdString(), c.label);
    }
}

// Pressing End takes the slider to 30, which both the display and the saved FontSize show.
TEST_F(PreferencesDialogTest, TextSizeSliderSetsTheFontAndTheFileStoresIt) {
    Start();
    Dialog().ShowDialog();
    Dialog().SelectPage(PreferencesDialog::kDisplay);
    QTest::keyClick(Dialog().TextSizeSlider(), Qt::Key_End);
    EXPECT_EQ(session->display.fontSize, 30);
    EXPECT_EQ(Dialog().TextSizeSlider()->value(), 30);
    EXPECT_EQ(PressClose(), "");
    EXPECT_THAT(ReadZelvaroFile("Settings.ini"), HasSubstr("FontSize=30\r\n"));
}

TEST_F(PreferencesDialogTest, EveryCheckBoxReachesItsSettingTheDisplayAndTheFile) {
    using Box = QCheckBox* (PreferencesDialog::*)() const;
    // Each case names the page, the box's getter, the setting as a member pointer, the line
    // Settings.ini must hold after the box is cleared, and a further check on the display and
    // dialog.
    struct Case {
        const char* page;
        Box box;
        bool TSettings::*field;
        const char* key;  // as Settings.ini stores the new value
        // The display and the dialog after the box was cleared.
        std::function<bool(const testing::RecordingDisplay&, const PreferencesDialog&)> effect;
    };
    using D = PreferencesDialog;
    using S = TSettings;
    const auto none = [](const testing::RecordingDisplay&, const PreferencesDialog&) {
        return true;
    };
    const Case cases[] = {
        {D::kGeneral, &D::IncludeSubdirectoriesBox, &S::IncludeSubDirectoriesInSearch,
         "IncludeSubDirecoriesInSearch=0", none},
        {D::kGeneral, &D::MouseGesturesBox, &S::UseMouseGestures, "UseMouseGestures=0", none},
        {D::kDisplay, &D::ShowVisualizationBox, &S::ShowVisualization, "ShowVisualization=0",
         [](const auto& d, const auto&) {
             return !d.visualizationVisible && !d.separatorVisible && d.separator == 50;
         }},
        {D::kDisplay, &D::ShowButtonsBox, &S::ShowButtons, "ShowButtons=0",
         [](const auto& d, const auto& dialog) {
             return !d.buttonsVisible && !dialog.AnimatedButtonsBox()->isEnabled();
         }},
        {D::kDisplay, &D::HighlightLineBox, &S::HighlightLine, "HighlightLine=0", none},
        {D::kDisplay, &D::ScrollBox, &S::Scroll, "Scroll=0",
         [](const auto&, const auto& dialog) { return !dialog.SmoothScrollingBox()->isEnabled(); }},
        {D::kDisplay, &D::SmoothScrollingBox, &S::ScrollSmooth, "ScrollSmooth=0", none},
        {D::kLyrics, &D::SearchId3v2Box, &S::SearchID3v2, "SearchID3v2=0", none},
        {D::kLyrics, &D::SearchLyrics3Box, &S::SearchLyrics3, "SearchLyrics3=0", none},
        {D::kLyrics, &D::SearchInternetBox, &S::SearchInternet, "SearchInternet=0", none},
        {D::kLyrics, &D::ExcludeBracketsBox, &S::ExcludeTextInBrackets, "ExcludeTextInBrackets=0",
         none},
        {D::kVisualization, &D::BeatDetectionBox, &S::VisEnableBeatDetection,
         "VisEnableBeatDetection=0", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Without Settings.ini every box starts checked, which the assertion below relies on.
        std::filesystem::remove(zelvaro / "Settings.ini");
        Start();
        Dialog().ShowDialog();
        QCheckBox* box = (Dialog().*c.box)();
        Dialog().SelectPage(c.page);
        ASSERT_TRUE(box->isChecked());
        ClickBox(box);
        EXPECT_FALSE(Settings().*c.field);
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(c.effect(session->display, Dialog()));
        EXPECT_EQ(PressClose(), "");
        // The "\r\n" makes the key match only as a whole line.
        EXPECT_THAT(ReadZelvaroFile("Settings.ini"), HasSubstr(std::string(c.key) + "\r\n"));
        // And back.
        Dialog().ShowDialog();
        ClickBox(box);
        EXPECT_TRUE(Settings().*c.field);
    }

    // Animated buttons start off and follow "Show Buttons".
    Start();
    Dialog().ShowDialog();
    Dialog().SelectPage(PreferencesDialog::kDisplay);
    ClickBox(Dialog().AnimatedButtonsBox());
    EXPECT_TRUE(Settings().AnimateButtons);
    ClickBox(Dialog().ShowButtonsBox());
    ClickBox(Dialog().AnimatedButtonsBox());  // disabled: no effect
    EXPECT_TRUE(Settings().AnimateButtons);
}

TEST_F(PreferencesDialogTest, StyleAndRadiusReachTheirSettings) {
    Start();
    Dialog().ShowDialog();
    Dialog().SelectPage(PreferencesDialog::kVisualization);
    ClickBox(Dialog().StyleButton(1));
    EXPECT_EQ(Settings().VisStyle, 1);
    ClickBox(Dialog().StyleButton(0));
    EXPECT_EQ(Settings().VisStyle, 0);

    // Typing alone changes nothing; a spin click takes the box's value.
    SpinClickBox* radius = Dialog().RadiusBox();
    radius->selectAll();
    QTest::keyClicks(radius, "12");
    EXPECT_EQ(Settings().VisRadius, 6);
    QTest::keyClick(radius, Qt::Key_Up);
    EXPECT_EQ(Settings().VisRadius, 13);
    EXPECT_EQ(session->display.rebuilds.back(), 13);
    QTest::keyClick(radius, Qt::Key_Down);
    EXPECT_EQ(Settings().VisRadius, 12);
    EXPECT_EQ(session->display.rebuilds, (std::vector<int>{6, 13, 12}));
}

// Scale 0.51 shows as slider 102 and "102%" (0.51 × 200). Animated buttons stay ticked but
// disabled because ShowButtons=0, and smooth scrolling is disabled because Scroll=0.
TEST_F(PreferencesDialogTest, LoadedValuesShowInEveryControl) {
    testing::WriteBytes(zelvaro / "Settings.ini",
                        "[General]\r\nFontSize=24\r\nAnimateButtons=1\r\nUseMouseGestures=0\r\n"
                        "IncludeSubDirecoriesInSearch=0\r\n[Files]\r\nLyricsDir=/songs/lyrics\r\n"
                        "[Visualization]\r\nScale=0.51\r\nVisRadius=9\r\n"
                        "VisEnableBeatDetection=0\r\nVisStyle=1\r\n"
                        "[Display]\r\nScroll=0\r\nScrollSmooth=0\r\nShowButtons=0\r\n"
                        "ShowVisualization=0\r\nHighlightLine=0\r\n"
                        "[Lyrics]\r\nSearchID3v2=0\r\nSearchLyrics3=0\r\nSearchInternet=0\r\n"
                        "ExcludeTextInBrackets=0\r\n");
    Start();
    const PreferencesDialog& d = Dialog();
    for (QCheckBox* box :
         {d.IncludeSubdirectoriesBox(), d.MouseGesturesBox(), d.ShowVisualizationBox(),
          d.ShowButtonsBox(), d.HighlightLineBox(), d.ScrollBox(), d.SmoothScrollingBox(),
          d.SearchId3v2Box(), d.SearchLyrics3Box(), d.SearchInternetBox(), d.ExcludeBracketsBox(),
          d.BeatDetectionBox()}) {
        EXPECT_FALSE(box->isChecked()) << box->text().toStdString();
    }
    EXPECT_TRUE(d.AnimatedButtonsBox()->isChecked());
    EXPECT_FALSE(d.AnimatedButtonsBox()->isEnabled());
    EXPECT_FALSE(d.SmoothScrollingBox()->isEnabled());
    EXPECT_EQ(d.TextSizeSlider()->value(), 24);
    EXPECT_EQ(session->display.fontSize, 24);
    EXPECT_EQ(d.ScaleSlider()->value(), 102);
    EXPECT_EQ(d.ScaleLabel()->text(), "102%");
    EXPECT_EQ(d.RadiusBox()->value(), 9);
    EXPECT_TRUE(d.StyleButton(1)->isChecked());
    EXPECT_FALSE(d.StyleButton(0)->isChecked());
    EXPECT_EQ(d.LyricsDirectoryButton()->FullText(), "/songs/lyrics");
    EXPECT_EQ(d.VersionLabel()->text(), "Version " ZELVARO_VERSION);
}

// Each setter moves its control without running the control's handler again, so the only new
// rebuild is the 3 from SetVisRadius. Style 7 stays in the settings while no button is checked.
TEST_F(PreferencesDialogTest, SettersCalledFromElsewhereMoveTheirControls) {
    Start();
    const std::vector<int> rebuildsBefore = session->display.rebuilds;
    // The text-size key: the display grows the font and reports it.
    session->display.ChangeTextSize(true);
    EXPECT_EQ(Dialog().TextSizeSlider()->value(), 20);
    EXPECT_EQ(session->display.fontSize, 20);
    // The mouse wheel over the cubes.
    Settings().SetScale(0.5f * 1.02f);
    EXPECT_EQ(Dialog().ScaleSlider()->value(), 102);
    EXPECT_EQ(Dialog().ScaleLabel()->text(), "102%");
    EXPECT_FLOAT_EQ(session->display.scale, 0.51f);
    Settings().SetShowButtons(false);
    EXPECT_FALSE(Dialog().ShowButtonsBox()->isChecked());
    EXPECT_FALSE(Dialog().AnimatedButtonsBox()->isEnabled());
    Settings().SetVisRadius(3);
    EXPECT_EQ(Dialog().RadiusBox()->value(), 3);
    Settings().SetVisStyle(1);
    EXPECT_TRUE(Dialog().StyleButton(1)->isChecked());
    // A style the dialog does not offer selects none.
    Settings().SetVisStyle(7);
    EXPECT_FALSE(Dialog().StyleButton(0)->isChecked());
    EXPECT_FALSE(Dialog().StyleButton(1)->isChecked());
    // Moving a control programmatically ran no handler a second time.
    std::vector<int> expected = rebuildsBefore;
    expected.push_back(3);
    EXPECT_EQ(session->display.rebuilds, expected);
    EXPECT_EQ(Settings().VisStyle, 7);
}

// The close box only hides: no Settings.ini is written, though the changed setting stays in
// effect. Reopening shows the same page with the collapsed nodes expanded again, and Escape then
// saves like Close.
TEST_F(PreferencesDialogTest, CloseSavesAndHidesTheCloseBoxOnlyHides) {
    Start();
    PreferencesDialog& d = Dialog();
    EXPECT_EQ(d.windowTitle(), "Zelvaro Preferences");
    EXPECT_FALSE(d.isModal());
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.CurrentPageName(), PreferencesDialog::kAbout);

    d.ShowDialog();
    EXPECT_TRUE(d.isVisible());
    d.SelectPage(PreferencesDialog::kInternet);
    EXPECT_EQ(d.CurrentPageName(), PreferencesDialog::kInternet);
    d.PageTree()->collapseAll();
    ClickBox(d.MouseGesturesBox());
    EXPECT_TRUE(d.close());  // the close box
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(std::filesystem::exists(zelvaro / "Settings.ini"));
    EXPECT_FALSE(Settings().UseMouseGestures);  // still in effect

    d.ShowDialog();
    EXPECT_EQ(d.CurrentPageName(), PreferencesDialog::kInternet);
    for (int i = 0; i < d.PageTree()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = d.PageTree()->topLevelItem(i);
        EXPECT_TRUE(node->childCount() == 0 || node->isExpanded()) << i;
    }
    // Escape is Close as well.
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_THAT(ReadZelvaroFile("Settings.ini"), HasSubstr("UseMouseGestures=0\r\n"));
}

TEST_F(PreferencesDialogTest, TreeNodesShowTheirPages) {
    Start();
    QTreeWidget* tree = Dialog().PageTree();
    std::vector<std::string> shown;
    // Visits the tree's nodes in order, children after their parent.
    for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
        tree->setCurrentItem(*it);
        shown.push_back(Dialog().CurrentPageName().toStdString());
    }
    EXPECT_THAT(shown,
                ElementsAre("General", "Display", "Visualization", "Lyrics", "Internet", "About"));
}

// A folder at each file's path makes both saves fail; the message names both and the dialog stays
// open. Once the folders are removed, Close saves and hides.
TEST_F(PreferencesDialogTest, FailedSavesAreShownAndTheDialogStaysOpen) {
    WriteMakerSites({Site("a", "A")});
    Start();
    // A folder where each file should be: neither can be written.
    std::filesystem::create_directories(zelvaro / "Settings.ini");
    std::filesystem::create_directories(zelvaro / "UserFilters.ini");
    Dialog().ShowDialog();
    const std::string shown = PressClose();
    EXPECT_THAT(shown, HasSubstr("Settings not saved"));
    EXPECT_THAT(shown, ::testing::ContainsRegex("UserFilters.ini"));
    EXPECT_TRUE(Dialog().isVisible());

    std::filesystem::remove(zelvaro / "Settings.ini");
    std::filesystem::remove(zelvaro / "UserFilters.ini");
    EXPECT_EQ(PressClose(), "");
    EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(PreferencesDialogTest, LyricsFolderButtonSetsTheFolderAndShowsItsPath) {
    Start();
    std::vector<QString> starts;
    QString answer = "/music/lyrics";
    // The picker gets the current folder as its start and returns the chosen one; an empty answer
    // counts as a cancel and leaves the folder as it was.
    Dialog().SetFolderPicker([&](QWidget*, const QString& start) {
        starts.push_back(start);
        return answer;
    });
    Dialog().ShowDialog();
    Dialog().SelectPage(PreferencesDialog::kGeneral);
    const QString loaded = QString::fromStdString(Settings().LyricsDir);
    QTest::mouseClick(Dialog().LyricsDirectoryButton(), Qt::LeftButton);
    EXPECT_EQ(Settings().LyricsDir, "/music/lyrics");
    EXPECT_EQ(Dialog().LyricsDirectoryButton()->FullText(), "/music/lyrics");
    answer.clear();  // cancelled
    // Hidden before the second click, which must show the dialog again after the picker.
    Dialog().hide();
    QTest::mouseClick(Dialog().LyricsDirectoryButton(), Qt::LeftButton);
    EXPECT_EQ(Settings().LyricsDir, "/music/lyrics");
    EXPECT_TRUE(Dialog().isVisible());  // shown again after the picker
    EXPECT_THAT(starts, ElementsAre(loaded, QString("/music/lyrics")));
}

TEST_F(PreferencesDialogTest, AboutPageAndAddWebsiteOpenTheirAddresses) {
    Start();
    UrlCatcher catcher;
    for (const char* scheme : {"https", "mailto"}) {
        // Sends the https and mailto addresses to the catcher in place of the desktop.
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
    }
    Dialog().ShowDialog();
    Dialog().SelectPage(PreferencesDialog::kAbout);
    QApplication::processEvents();
    for (QLabel* link : {Dialog().HomePageLink(), Dialog().ForumLink(), Dialog().EmailLink()}) {
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(4, link->height() / 2));
    }
    Dialog().SelectPage(PreferencesDialog::kInternet);
    QTest::mouseClick(Dialog().AddSiteButton(), Qt::LeftButton);
    // The handlers are removed before the ASSERT, which could return early and leave them pointing
    // at a destroyed catcher.
    for (const char* scheme : {"https", "mailto"}) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
    // Three links, then the add-site button, in the order clicked.
    ASSERT_EQ(catcher.opened.size(), 4u);
    EXPECT_EQ(catcher.opened[0].toString(), kPreferencesHomePageUrl);
    EXPECT_EQ(catcher.opened[1].path(), "/modules.php");
    EXPECT_EQ(catcher.opened[1].query(), "name=Forums");
    EXPECT_EQ(catcher.opened[2].scheme(), "mailto");
    EXPECT_EQ(catcher.opened[2].path(QUrl::FullyDecoded), "Zelvaro <support@zelvaro.example>");
    EXPECT_EQ(catcher.opened[3].path(), "/addsite");

    const QString credits = Dialog().Credits()->toPlainText();
    for (const char* library : {"Qt", "TagLib", "PCRE2", "GStreamer", "FFTW"}) {
        EXPECT_TRUE(credits.contains(library)) << library;
    }
    const QStringList notes = Dialog().ReleaseNotes()->toPlainText().split('\n');
    EXPECT_TRUE(notes.front().startsWith("v" ZELVARO_VERSION ", ")) << notes.front().toStdString();
    EXPECT_TRUE(notes[1].startsWith("*"));
    EXPECT_THAT(Dialog().ExcludeBracketsBox()->toolTip().toStdString(),
                ::testing::AllOf(::testing::StartsWith("Exclude text in brackets, eg "),
                                 HasSubstr("(live)")));
}

// Every page renders at 565 × 389; the images are saved only when ZELVARO_SCREENSHOT_DIR is set
// and not empty.
TEST_F(PreferencesDialogTest, ScreenshotOfEveryPage) {
    const char* folder = std::getenv("ZELVARO_SCREENSHOT_DIR");
    WriteMakerSites({Site("www.lyrics-one.test", "Lyrics One"),
                     Site("www.lyrics-two.test", "Lyrics Two, with a longer comment"),
                     Site("www.lyrics-three.test", "Lyrics Three")});
    Start();
    Dialog().ShowDialog();
    for (const char* page : {PreferencesDialog::kGeneral, PreferencesDialog::kDisplay,
                             PreferencesDialog::kVisualization, PreferencesDialog::kLyrics,
                             PreferencesDialog::kInternet, PreferencesDialog::kAbout}) {
        Dialog().SelectPage(page);
        QApplication::processEvents();
        const QPixmap shot = Dialog().grab();
        EXPECT_EQ(shot.size(), QSize(565, 389));
        if (folder != nullptr && *folder != '\0') {
            const QString file = QString::fromUtf8(folder) + "/preferences-" +
                                 QString::fromLatin1(page).toLower() + ".png";
            EXPECT_TRUE(shot.save(file)) << file.toStdString();
        }
    }
}

}  // namespace
}  // namespace zelvaro

#include "preferences_dialog_test.moc"
