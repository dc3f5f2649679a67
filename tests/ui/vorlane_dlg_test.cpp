// The main window as the program starts it: template, lists, initial state, time rule, tooltips,
// menu and the ways it ends.
#include <QAccessible>
#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolTip>
#include <cstdlib>
#include <map>
#include <vector>

#include "dialog_test_support.h"
#include "profiles/website_profile_values.h"
#include "sitemap/generate_command.h"

namespace {

using namespace ui;
using ui_testing::DialogTest;

// Reads the items by index, so comparing the result with a QStringList checks number, text and
// order at once. An empty combo box gives an empty list.
QStringList Entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) {
        entries << combo->itemText(i);
    }
    return entries;
}

// Both hints are compared character for character, with the boxes' placeholders and again with
// their tooltips, so a change of wording or spelling here has to go together with the same change
// in the program.
const QString kFoldersHint = QStringLiteral("List of folders seperated by comma\n(Example: admin,etc,secret)");
const QString kFilesHint =
    QStringLiteral("List of files seperated by comma\n(Example: robots.txt,secret.html,*.jpg,*.gif,*.php)");

// ---- Initial state ----

TEST_F(DialogTest, FirstRunShowsTheInitialStateOfEveryControl) {
    CVorlaneDlg& dialog = Dialog();

    auto* website = Control<QComboBox>(IDC_WEBSITE);
    EXPECT_TRUE(website->isEnabled());
    // The sample is offered in the list but not chosen: the index stays at -1 and the edit field
    // stays empty.
    EXPECT_EQ(Entries(website), QStringList{"http://www.tessaly.example"});  // the first-run sample
    EXPECT_EQ(website->currentIndex(), -1);
    EXPECT_EQ(website->currentText(), "");

    EXPECT_TRUE(Control<QLineEdit>(IDC_LOCAL_FOLDER)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(IDC_LOCAL_FOLDER)->text(), "");
    EXPECT_FALSE(Control<QLineEdit>(IDC_SITEMAP_PATH)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(IDC_SITEMAP_PATH)->text(), "");

    for (int id :
         {IDC_OPEN_FOLDER, IDC_CHOOSE_SITEMAP_PATH, IDC_GENERATE, IDC_SAVE_WEBSITE, IDC_DELETE_WEBSITE, IDC_EXIT}) {
        EXPECT_TRUE(Control<QPushButton>(id)->isEnabled()) << id;
    }
    for (int id : {IDC_CHANGEFREQ_CHECK, IDC_PRIORITY_CHECK, IDC_DATE_CHECK, IDC_INCLUDE_FOLDER_NAMES}) {
        EXPECT_TRUE(Control<QCheckBox>(id)->isEnabled()) << id;
        EXPECT_EQ(Control<QCheckBox>(id)->checkState(), Qt::Unchecked) << id;
    }

    // The two lists start differently: change frequency has nothing chosen, priority has a preset
    // of "0.5", the fifth entry (index 4).
    auto* changefreq = Control<QComboBox>(IDC_CHANGEFREQ_LIST);
    EXPECT_FALSE(changefreq->isEnabled());
    EXPECT_EQ(changefreq->currentIndex(), -1);
    EXPECT_EQ(changefreq->currentText(), "");
    auto* priority = Control<QComboBox>(IDC_PRIORITY_LIST);
    EXPECT_FALSE(priority->isEnabled());
    EXPECT_EQ(priority->currentText(), "0.5");

    auto* date = Control<QDateEdit>(IDC_DATE_PICKER);
    EXPECT_FALSE(date->isEnabled());
    EXPECT_EQ(date->text(), QDate::currentDate().toString("yyyy-MM-dd"));
    // The dialog's own text accessor has to give the same year-month-day form as the widget.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_DATE_PICKER), QDate::currentDate().toString("yyyy-MM-dd").toStdString());

    EXPECT_FALSE(Control<QCheckBox>(IDC_TIME_CHECK)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(IDC_TIME_CHECK)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(IDC_SYSTEM_TIME_RADIO)->isEnabled());
    EXPECT_FALSE(Control<QRadioButton>(IDC_TIME_RADIO)->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(IDC_SYSTEM_TIME_RADIO)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(IDC_TIME_RADIO)->isChecked());
    auto* time = Control<QTimeEdit>(IDC_TIME_PICKER);
    EXPECT_FALSE(time->isEnabled());
    // Some time passes between filling the picker and this check, so up to a minute's difference
    // is accepted. secsTo() is signed, hence the absolute value.
    EXPECT_LE(std::abs(time->time().secsTo(QTime::currentTime())), 60);
    EXPECT_FALSE(Control<QComboBox>(IDC_TIME_ZONE_LIST)->isEnabled());
    // The expected index is computed, not written down, because it depends on the zone of the
    // machine that runs the test.
    EXPECT_EQ(Control<QComboBox>(IDC_TIME_ZONE_LIST)->currentIndex(), sitemap::SystemTimeZoneIndex());

    // The hints are placeholders: the boxes start empty.
    EXPECT_TRUE(Control<QPlainTextEdit>(IDC_EXCLUDE_FOLDERS)->isEnabled());
    EXPECT_EQ(Control<QPlainTextEdit>(IDC_EXCLUDE_FOLDERS)->toPlainText(), "");
    EXPECT_EQ(Control<QPlainTextEdit>(IDC_EXCLUDE_FOLDERS)->placeholderText(), kFoldersHint);
    EXPECT_TRUE(Control<QPlainTextEdit>(IDC_EXCLUDE_FILES)->isEnabled());
    EXPECT_EQ(Control<QPlainTextEdit>(IDC_EXCLUDE_FILES)->placeholderText(), kFilesHint);
    // Filling in the starting values must not count as a change, or closing an untouched window
    // would ask about saving.
    EXPECT_FALSE(dialog.FormChanged());
}

// The time-zone list starts at the system's offset, and a profile without a zone selects it.
TEST_F(DialogTest, TheTimeZoneListFollowsTheSystemsZone) {
    const char* oldZone = std::getenv("TZ");
    // The value is copied because the pointer from getenv() may no longer hold the old text once
    // setenv() has run.
    const std::string kept = oldZone != nullptr ? oldZone : "";
    m_temp.AddFile("Tessaly/Vorlane/Settings/nozone.ini", "[Settings]\r\nURL=http://nozone.example\r\n");
    // Neither offset is a whole hour, so a lookup that rounds to hours fails here. Neither zone
    // has daylight saving time, so the expected entries hold all year round.
    for (const auto& [zone, entry] : {std::pair{"Asia/Kolkata", "UTC+05:30"}, {"Asia/Kathmandu", "UTC+05:45"}}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        // The zone is read when the dialog starts, so the restart has to come after both setenv()
        // and tzset().
        RestartDialog();
        EXPECT_EQ(Control<QComboBox>(IDC_TIME_ZONE_LIST)->currentText(), entry) << zone;
        ShowActive();
        // Moves the list away from the system's entry, to index 0 (UTC-12:00). Without this the
        // check after SelectWebsite would pass even if loading the profile left the list alone.
        Control<QComboBox>(IDC_TIME_ZONE_LIST)->setCurrentIndex(0);
        SelectWebsite("http://nozone.example");
        EXPECT_EQ(Control<QComboBox>(IDC_TIME_ZONE_LIST)->currentText(), entry) << zone;
        Dialog().hide();
    }
    // Unset and empty are different states, as an empty TZ means UTC. The variable is therefore
    // removed again if it did not exist before, and tzset() then makes the C library take up the
    // restored state for the tests that follow.
    if (oldZone != nullptr) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST_F(DialogTest, TheThreeListsHoldTheirEntriesInIndexOrder) {
    // The order is alphabetical, not by how often: "daily" stands before "hourly". Code that works
    // with an index relies on exactly this order.
    EXPECT_EQ(Entries(Control<QComboBox>(IDC_CHANGEFREQ_LIST)),
              (QStringList{"always", "daily", "hourly", "monthly", "never", "weekly", "yearly"}));
    EXPECT_EQ(Entries(Control<QComboBox>(IDC_PRIORITY_LIST)),
              (QStringList{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}));
    const QStringList zones = Entries(Control<QComboBox>(IDC_TIME_ZONE_LIST));
    // Ends the test on a wrong count, because the fixed indexes below, up to 37, would otherwise
    // reach past the end of a shorter list.
    ASSERT_EQ(zones.size(), 40);
    EXPECT_EQ(zones.front(), "UTC-12:00");
    // The checked places are spread over the list so that an entry too many or too few shows up:
    // one more zone before this one would move "UTC-04:30" from index 9 to 10.
    EXPECT_EQ(zones[9], "UTC-04:30");
    EXPECT_EQ(zones[15], "UTC+00:00");
    EXPECT_EQ(zones[23], "UTC+05:30");
    EXPECT_EQ(zones[37], "UTC+12:45");
    EXPECT_EQ(zones.back(), "UTC+14:00");
}

// ---- The website list ----

TEST_F(DialogTest, WebsiteListIsSortedWithoutRegardToCaseAndMarksWhatIsNoProfile) {
    const std::string settings = SettingsFolder();
    // The files have to be in place before the first Control call below, since this test has no
    // restart that would read the folder again.
    m_temp.AddFile("Tessaly/Vorlane/Settings/b.ini", "[Settings]\r\nURL=http://beta.example\r\n");
    m_temp.AddFile("Tessaly/Vorlane/Settings/a.ini", "[Settings]\r\nURL=HTTP://Alpha.example\r\n");
    m_temp.AddFile("Tessaly/Vorlane/Settings/c.ini", "[Settings]\r\nURL=http://charlie.example\r\n");
    m_temp.AddFile("Tessaly/Vorlane/Settings/notes.txt", "not a profile");
    // A profile in a subfolder counts as well: its URL is expected in the same sorted list as
    // those from the settings folder itself.
    m_temp.AddFile("Tessaly/Vorlane/Settings/old/d.ini", "[Settings]\r\nURL=http://delta.example\r\n");

    auto* website = Control<QComboBox>(IDC_WEBSITE);
    // notes.txt is listed by its name with a mark, the folder "old" not at all; no sample is written.
    EXPECT_EQ(Entries(website),
              (QStringList{"HTTP://Alpha.example", "http://beta.example", "http://charlie.example",
                           "http://delta.example", QString::fromUtf8("\u26A0 notes.txt (cannot be read)")}));
    EXPECT_EQ(website->currentIndex(), -1);
    EXPECT_EQ(website->currentText(), "");
}

TEST_F(DialogTest, AnEmptySettingsFolderGivesAnEmptyList) {
    // This call, made before the dialog is first used, is what sets the case apart from a first
    // run: there the list holds a sample entry, here it must stay empty.
    SettingsFolder();
    EXPECT_EQ(Control<QComboBox>(IDC_WEBSITE)->count(), 0);
}

// ---- The window itself ----

// A fixed font, so that the dialog units give known pixels: DejaVu Sans Mono at 12 pixels has
// an average character width of 7 and a height of 14 pixels, a dialog unit is then 7/4 pixels
// across and 14/8 down.
class FixedFontTest : public DialogTest {
protected:
    // The old font is kept before the new one is set. Doing this in the constructor puts the font
    // in place before the test body asks for the dialog, whose sizes are derived from it.
    FixedFontTest() : m_oldFont(QApplication::font()) {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        // A size in pixels, unlike one in points, does not depend on the screen's resolution.
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
    // The application font is shared by the whole process, so leaving it changed would alter the
    // window's measures in the tests that run later.
    ~FixedFontTest() override { QApplication::setFont(m_oldFont); }

private:
    QFont m_oldFont;
};

TEST_F(FixedFontTest, ControlsSitAtThePixelsTheirDialogUnitsGive) {
    CVorlaneDlg& dialog = Dialog();
    // Qt quietly takes another font if the family is not installed. QFontInfo reports the font
    // really in use, so the test stops here rather than failing at every pixel below.
    ASSERT_EQ(QFontInfo(dialog.font()).family(), "DejaVu Sans Mono");
    ASSERT_EQ(DialogBaseUnits(dialog.font()), QSize(7, 14));
    EXPECT_EQ(dialog.windowTitle(), "Vorlane");

    const QWidget* client = dialog.findChild<QWidget*>("client");
    ASSERT_NE(client, nullptr);
    // 379 * 7 / 4 = 663.25 gives 663, and 342 * 14 / 8 = 598.5 gives 599: a half is rounded up.
    EXPECT_EQ(client->size(), QSize(663, 599));             // 379 x 342 units
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // fixed size
    const QWidget* status = dialog.findChild<QWidget*>("statusLine");
    ASSERT_NE(status, nullptr);
    // The status line is not part of the dialog units. It is as wide as the client area and starts
    // right under it, and its height is taken from the widget because it is not a fixed number.
    EXPECT_EQ(status->geometry(), QRect(0, client->y() + 599, 663, status->height()));  // below the client area
    EXPECT_EQ(dialog.size(), QSize(663, client->y() + 599 + status->height()));
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // x * 7 / 4 and y * 14 / 8, rounded to the nearest pixel.
    EXPECT_EQ(Control<QWidget>(IDC_GENERATE)->geometry(), QRect(116, 532, 114, 33));       // 66,304 65x19
    // Position and size are scaled and rounded separately. The Generate button's x of 66 gives
    // 115.5, so 116, and its width of 65 gives 113.75, so 114. Rounding its right edge instead
    // (131 units, 229.25 pixels) would leave a width of only 113.
    EXPECT_EQ(Control<QWidget>(IDC_EXIT)->geometry(), QRect(488, 532, 114, 33));           // 279,304 65x19
    // Two halves in one control: y is 34 * 14 / 8 = 59.5, so 60, and the height is 14 * 14 / 8 =
    // 24.5, so 25.
    EXPECT_EQ(Control<QWidget>(IDC_OPEN_FOLDER)->geometry(), QRect(588, 60, 47, 25));      // 336,34 27x14
    EXPECT_EQ(Control<QWidget>(IDC_LOCAL_FOLDER)->geometry(), QRect(149, 60, 432, 21));    // 85,34 247x12
    EXPECT_EQ(Control<QWidget>(IDC_EXCLUDE_FILES)->geometry(), QRect(149, 443, 429, 74));  // 85,253 245x42
    EXPECT_EQ(Control<QWidget>(IDC_TIME_GROUP)->geometry(), QRect(152, 205, 429, 95));     // 87,117 245x54
    EXPECT_EQ(Control<QWidget>(IDC_TIME_PICKER)->geometry(), QRect(313, 266, 110, 26));    // 179,152 63x15
    // A combo box keeps its place and width; its height is its own, not the dropped list's.
    EXPECT_EQ(Control<QWidget>(IDC_WEBSITE)->pos(), QPoint(149, 26));  // 85,15
    EXPECT_EQ(Control<QWidget>(IDC_WEBSITE)->width(), 432);            // 247

    // Spot checks of the table: kind and caption.
    EXPECT_EQ(Control<QPushButton>(IDC_EXIT)->text(), "E&xit");
    EXPECT_EQ(Control<QPushButton>(IDC_GENERATE)->text(), "&Generate SiteMap");
    EXPECT_EQ(Control<QCheckBox>(IDC_INCLUDE_FOLDER_NAMES)->text(), "Include Folder(s) &Name");
    EXPECT_EQ(Control<QGroupBox>(IDC_TIME_GROUP)->title(), "Last Modified Time Settings");
    // The labels are looked up by object name, not by control id. The ampersand in a caption marks
    // its access key.
    EXPECT_EQ(dialog.findChild<QLabel*>("label23")->text(), "&Website(URL):");
    EXPECT_EQ(dialog.findChild<QLabel*>("label14")->text(), "Time &zone:");
    EXPECT_TRUE(Control<QComboBox>(IDC_WEBSITE)->isEditable());
    EXPECT_FALSE(Control<QComboBox>(IDC_CHANGEFREQ_LIST)->isEditable());
}

TEST_F(DialogTest, TheGroupBoxLiesBehindTheControlsInIt) {
    CVorlaneDlg& dialog = Dialog();
    dialog.show();
    auto* timeCheck = Control<QCheckBox>(IDC_TIME_CHECK);
    const QWidget* client = dialog.findChild<QWidget*>("client");
    // childAt() returns the topmost visible child at a point, so the window is shown first. If the
    // group box lay in front, it would be found here and would take the clicks meant for the
    // controls inside it. geometry() is relative to the parent, which matches the coordinates
    // childAt() expects.
    EXPECT_EQ(client->childAt(timeCheck->geometry().center()), timeCheck);
    const QWidget* radio = Control<QRadioButton>(IDC_TIME_RADIO);
    EXPECT_EQ(client->childAt(radio->geometry().center()), radio);
    dialog.hide();
}

TEST_F(DialogTest, TheWindowIconComesInBothSizes) {
    const QIcon icon = Dialog().windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.actualSize(QSize(16, 16)), QSize(16, 16));
    EXPECT_EQ(icon.actualSize(QSize(32, 32)), QSize(32, 32));
    // actualSize() alone would not prove that there are two images, because an icon can be scaled
    // down: a 32 pixel image also serves a request for 16. availableSizes() names the sizes really
    // present.
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
}

// Tab goes as the eye reads, top to bottom and left to right, and reaches every control that
// takes input, the radio buttons and the lists' pickers included.
TEST_F(DialogTest, TabFollowsTheVisualOrder) {
    ShowActive();
    // The order matters: the "Time" check box is disabled until the date box is checked, and a
    // click on a disabled control does nothing.
    for (int id : {IDC_CHANGEFREQ_CHECK, IDC_PRIORITY_CHECK, IDC_DATE_CHECK, IDC_TIME_CHECK}) {
        Click(id);  // everything they govern enabled
    }
    // Choosing the fixed time enables the time picker, which would otherwise be no Tab stop.
    Click(IDC_TIME_RADIO);
    // Left out on purpose are the sitemap path, which is disabled, and the system time radio
    // button, because Tab enters a radio group only at the chosen button. The website box stands
    // at both ends to show that Tab comes round again after Exit.
    const std::vector<int> expected = {IDC_WEBSITE,
                                       IDC_LOCAL_FOLDER,
                                       IDC_OPEN_FOLDER,
                                       IDC_CHOOSE_SITEMAP_PATH,
                                       IDC_CHANGEFREQ_CHECK,
                                       IDC_PRIORITY_CHECK,
                                       IDC_DATE_CHECK,
                                       IDC_CHANGEFREQ_LIST,
                                       IDC_PRIORITY_LIST,
                                       IDC_DATE_PICKER,
                                       IDC_TIME_CHECK,
                                       IDC_TIME_RADIO,
                                       IDC_TIME_PICKER,
                                       IDC_TIME_ZONE_LIST,
                                       IDC_INCLUDE_FOLDER_NAMES,
                                       IDC_EXCLUDE_FOLDERS,
                                       IDC_EXCLUDE_FILES,
                                       IDC_GENERATE,
                                       IDC_SAVE_WEBSITE,
                                       IDC_DELETE_WEBSITE,
                                       IDC_EXIT,
                                       IDC_WEBSITE};
    Control<QComboBox>(IDC_WEBSITE)->setFocus();
    std::vector<int> visited;
    QRect previous;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        int id = Dialog().GetDlgCtrlID(focus);
        if (id == kNoControlId) {
            id = Dialog().GetDlgCtrlID(focus->parentWidget());  // the website box's edit field
            // The place is then taken from the combo box, whose geometry is comparable with that
            // of the other stops. The edit field's own geometry is relative to the combo box.
            focus = focus->parentWidget();
        }
        visited.push_back(id);
        // Each stop lies on a later line, or further right on the same one.
        const QRect place = focus->geometry();
        // The first stop has nothing before it, and the last is the jump from Exit back up to the
        // website box, which breaks the reading order by design.
        if (i > 0 && i + 1 < expected.size()) {
            // Controls in one row may differ in height, so the centre is tested and not the top.
            // With the pixels of the fixed font test, the folder field covers y 60 to 80 and the
            // button beside it has its centre at 72, hence the same line.
            const bool sameLine = place.center().y() >= previous.top() && place.center().y() <= previous.bottom();
            EXPECT_TRUE(sameLine ? place.left() > previous.left() : place.top() > previous.top()) << id;
        }
        previous = place;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);

    // Tab reaches the radio buttons at the chosen one; the arrow keys choose the other, and its
    // handler runs as for a click.
    auto* timeRadio = Control<QRadioButton>(IDC_TIME_RADIO);
    timeRadio->setFocus();
    QTest::keyClick(timeRadio, Qt::Key_Up);
    EXPECT_TRUE(Control<QRadioButton>(IDC_SYSTEM_TIME_RADIO)->isChecked());
    EXPECT_FALSE(Dialog().IsWindowEnabled(IDC_TIME_PICKER));
    // The key goes to whatever has the focus now, as the arrow key before moved the focus to the
    // other radio button along with the choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_TRUE(timeRadio->isChecked());
    EXPECT_TRUE(Dialog().IsWindowEnabled(IDC_TIME_PICKER));
    Dialog().hide();
}

TEST_F(DialogTest, NoPushButtonIsDrawnOrReportedAsDefault) {
    ShowActive();
    // Enter ends the window wherever no button has the focus, so no button may look as if it
    // took Enter: not at start, and not after the focus has passed over it.
    const auto expectNoDefault = [this](const char* when) {
        for (QPushButton* button : Dialog().findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->isDefault()) << when << " " << button->objectName().toStdString();
            // The accessible state is what a screen reader is told, so it is checked in addition
            // to the button's own property.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->state().defaultButton) << when << " " << button->objectName().toStdString();
        }
    };
    expectNoDefault("at start");
    for (int id : {IDC_OPEN_FOLDER, IDC_GENERATE, IDC_EXIT}) {
        // In a QDialog an auto-default button becomes the default when it takes the focus, so a
        // check at the start alone would miss it. The focus then moves on to a text field, the
        // state in which Enter must not seem to belong to a button.
        Control<QPushButton>(id)->setFocus();
        Control<QLineEdit>(IDC_LOCAL_FOLDER)->setFocus();
    }
    expectNoDefault("after focus passed over the buttons");
    Dialog().hide();
}

TEST_F(DialogTest, TheDateCalendarOpensAlignedToThePickerRightEdge) {
    ShowActive();
    Click(IDC_DATE_CHECK);
    auto* picker = Control<QDateEdit>(IDC_DATE_PICKER);
    ASSERT_TRUE(picker->isEnabled());
    // Four pixels inside the right edge lies on the drop-down arrow. A click on the middle of the
    // picker would land in the date text and open nothing.
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    QWidget* popup = picker->calendarWidget()->window();
    // The position is only meaningful once the popup is on the screen, so the test waits for that
    // before it measures.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    // QRect::right() is the last pixel inside the rectangle, that is left + width - 1, so the
    // picker's side also uses width() - 1.
    EXPECT_EQ(popup->frameGeometry().right(), picker->mapToGlobal(QPoint(picker->width() - 1, 0)).x());
    EXPECT_GT(picker->mapToGlobal(QPoint(0, 0)).x(), popup->frameGeometry().left());  // wider than the picker
    popup->close();
    Dialog().hide();
}

TEST_F(DialogTest, TabLeavesAPickerInOnePressAndArrowsMoveBetweenItsFields) {
    ShowActive();
    Click(IDC_DATE_CHECK);  // enables the date picker and "Time"
    auto* picker = Control<QDateEdit>(IDC_DATE_PICKER);
    picker->setDate(QDate(2012, 5, 17));
    picker->setFocus();
    // Section 0 is the year in the form yyyy-MM-dd, so one press of Right must arrive at the
    // month, and Up then turns May 17 into June 17.
    picker->setCurrentSectionIndex(0);
    QTest::keyClick(picker, Qt::Key_Right);
    EXPECT_EQ(picker->currentSection(), QDateTimeEdit::MonthSection);
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(picker->date(), QDate(2012, 6, 17));
    // By default a QDateTimeEdit uses Tab to walk through its own sections. With the month
    // current, that would stop at the day and not reach the "Time" check box.
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(IDC_TIME_CHECK));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), picker);
    Dialog().hide();
}

TEST_F(DialogTest, MenuBarHoldsFileCheckAndExitOptionsAndHelpAbout) {
    const QMenuBar* bar = Dialog().findChild<QMenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> menus = bar->actions();
    // The sizes are asserted, here and for each menu, before the entries are accessed by index.
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Options");
    EXPECT_EQ(menus[2]->text(), "&Help");
    ASSERT_EQ(menus[0]->menu()->actions().size(), 2);
    ASSERT_EQ(menus[1]->menu()->actions().size(), 1);
    ASSERT_EQ(menus[2]->menu()->actions().size(), 1);
    // Comparing the action with the one found by object name ties the position in the menu to the
    // command, so swapped entries fail even if their captions look right.
    EXPECT_EQ(menus[0]->menu()->actions()[0], Dialog().findChild<QAction*>("menu32774"));
    EXPECT_EQ(menus[0]->menu()->actions()[0]->text(), QString::fromUtf8("&Check Sitemap\u2026"));
    EXPECT_EQ(menus[0]->menu()->actions()[1], Dialog().findChild<QAction*>("menu32771"));
    EXPECT_EQ(menus[0]->menu()->actions()[1]->text(), "E&xit");
    EXPECT_EQ(menus[1]->menu()->actions()[0], Dialog().findChild<QAction*>("menu32773"));
    EXPECT_EQ(menus[1]->menu()->actions()[0]->text(), QString::fromUtf8("&Website Options\u2026"));
    EXPECT_EQ(menus[2]->menu()->actions()[0], Dialog().findChild<QAction*>("menu32772"));
    EXPECT_EQ(menus[2]->menu()->actions()[0]->text(), "&About");
    EXPECT_EQ(menus[0]->menu()->actions()[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// ---- The time rule ----

TEST_F(DialogTest, TimeRuleEnablesTheSectionOnlyWhileTimeIsCheckedAndEnabled) {
    CVorlaneDlg& dialog = Dialog();
    ShowActive();
    auto* timeCheck = Control<QCheckBox>(IDC_TIME_CHECK);
    auto* systemRadio = Control<QRadioButton>(IDC_SYSTEM_TIME_RADIO);
    auto* timeRadio = Control<QRadioButton>(IDC_TIME_RADIO);
    auto* picker = Control<QTimeEdit>(IDC_TIME_PICKER);
    auto* zones = Control<QComboBox>(IDC_TIME_ZONE_LIST);

    // While disabled the check box takes no click and the section stays off.
    QTest::mouseClick(timeCheck, Qt::LeftButton);
    EXPECT_FALSE(timeCheck->isChecked());

    // Enables the check box directly instead of through the date box, so that only the time rule
    // is at work here.
    dialog.EnableWindow(IDC_TIME_CHECK, true);
    // The radio choice and the picker are set to the opposite of what checking "Time" should give.
    // The expectations below can then only hold if the click resets both.
    dialog.CheckRadioButton(IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO, IDC_TIME_RADIO);
    dialog.EnableWindow(IDC_TIME_PICKER, true);
    QTest::mouseClick(timeCheck, Qt::LeftButton);  // checked and enabled
    EXPECT_TRUE(timeCheck->isChecked());
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_TRUE(systemRadio->isEnabled());
    EXPECT_TRUE(timeRadio->isEnabled());
    EXPECT_TRUE(zones->isEnabled());
    EXPECT_TRUE(systemRadio->isChecked());  // back to the system time
    EXPECT_FALSE(timeRadio->isChecked());

    // Selects the button that is not the default, so that "the selection stays" after unchecking
    // can be told apart from a reset to the system time.
    QTest::mouseClick(timeRadio, Qt::LeftButton);
    ASSERT_TRUE(timeRadio->isChecked());
    QTest::mouseClick(timeCheck, Qt::LeftButton);  // unchecked: all off, the selection stays
    EXPECT_FALSE(timeCheck->isChecked());
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_FALSE(systemRadio->isEnabled());
    EXPECT_FALSE(timeRadio->isEnabled());
    EXPECT_FALSE(zones->isEnabled());
    EXPECT_TRUE(timeRadio->isChecked());
    EXPECT_FALSE(systemRadio->isChecked());
    dialog.hide();
}

// ---- Tooltips ----

void WaitUntilNoTooltip() {
    QToolTip::hideText();
    // hideText() may take the tip away only after a short delay, so its disappearance is polled
    // for at most 100 * 10 ms, one second. If the tip is still there after that, the function
    // simply returns.
    for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) {
        QTest::qWait(10);
    }
}

void Hover(QWidget* widget) {
    // Sends the tooltip request straight to the widget, so no real pointer and no hover delay are
    // involved. sendEvent() handles it before returning, which is why the event can live on the
    // stack.
    QHelpEvent hover(QEvent::ToolTip, widget->rect().center(), widget->mapToGlobal(widget->rect().center()));
    QApplication::sendEvent(widget, &hover);
}

TEST_F(DialogTest, ExactlyThreeControlsShowATooltip) {
    CVorlaneDlg& dialog = Dialog();
    ShowActive();
    WaitUntilNoTooltip();
    const std::map<int, QString> tips = {
        {IDC_EXCLUDE_FOLDERS, kFoldersHint},
        {IDC_EXCLUDE_FILES, kFilesHint},
        {IDC_INCLUDE_FOLDER_NAMES,
         QStringLiteral("Check this option, Incase if you have excluded index.htm,default.htm and want to include "
                        "folder names in sitemap \n example: http://www.tessaly.example/deals/  instead of "
                        "http://www.tessaly.example/deals/index.html  ")}};
    int row = 0;
    // The controls without a tooltip come first, as a tip shown by one of the other three could
    // still be visible and make these checks fail.
    for (const DialogControl& control : VorlaneDialogTemplate().controls) {
        // Rows count from 1 and every template entry counts, so the increment stands before the
        // test that skips controls. ControlObjectName needs the right row to find its widget.
        ++row;
        if (!tips.contains(control.id)) {
            Hover(dialog.findChild<QWidget*>(ControlObjectName(control, row)));
            EXPECT_FALSE(QToolTip::isVisible()) << row << " shows " << QToolTip::text().toStdString();
        }
    }
    for (const auto& [id, text] : tips) {
        Hover(dialog.GetDlgItem(id));
        EXPECT_TRUE(QToolTip::isVisible()) << id;
        // The previous tip may still be up when the next control is hovered, so being visible is
        // not enough; the text shows whose tip it is.
        EXPECT_EQ(QToolTip::text(), text) << id;
    }
    WaitUntilNoTooltip();
    dialog.hide();
}

// ---- The message box ----

TEST_F(DialogTest, MessageBoxIsAWarningWithOneOkButtonCaptionedWithTheProgramName) {
    // The box is only built here, not shown, so its properties can be read without an event loop
    // or someone to close it.
    const auto box = MakeMessageBox(&Dialog(), "Sitemap Generation Failed!!!");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->parentWidget(), &Dialog());
    EXPECT_EQ(box->text(), "Sitemap Generation Failed!!!");
    EXPECT_EQ(box->windowTitle(), "ui_tests");  // this executable's name
}

TEST(MessageBox, ShownForRealItWaitsUntilClosed) {
    QWidget owner;
    bool sawBox = false;
    // AfxMessageBox does not return until the box is closed, so the closing has to be queued
    // beforehand. The timer fires inside the box's own event loop, while sawBox and owner are
    // still alive, and Return presses OK.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != nullptr) {
            sawBox = box->text() == "Sucessfully deleted!!!" && box->parentWidget() == &owner;
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    ui::AfxMessageBox(&owner, "Sucessfully deleted!!!");
    EXPECT_TRUE(sawBox);
}

// ---- How the window ends ----

struct Ending {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters googletest allows, with no spaces.
    const char* name;
    void (*act)(CVorlaneDlg&);
};

// Gives the control the focus and sends it the key. A key the control does not use climbs to its
// parents, which is how Escape in the folder field reaches the dialog.
void PressKeyOn(CVorlaneDlg& dialog, int id, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* control = dialog.GetDlgItem(id);
    // In an editable combo box the typing happens in its inner edit field, so the key is sent
    // there.
    if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->isEditable()) {
        control = combo->lineEdit();
    }
    control->setFocus();
    QTest::keyClick(control, key, modifiers);
}

const Ending kEndings[] = {
    {"Escape", [](CVorlaneDlg& d) { PressKeyOn(d, IDC_LOCAL_FOLDER, Qt::Key_Escape); }},
    {"CloseBox", [](CVorlaneDlg& d) { d.close(); }},
    {"ExitButton", [](CVorlaneDlg& d) { QTest::mouseClick(d.GetDlgItem(IDC_EXIT), Qt::LeftButton); }},
    {"EnterOnExitButton", [](CVorlaneDlg& d) { PressKeyOn(d, IDC_EXIT, Qt::Key_Return); }},
    {"FileExit", [](CVorlaneDlg& d) { d.findChild<QAction*>("menu32771")->trigger(); }},
    {"CtrlQ",
     [](CVorlaneDlg& d) {
         QApplication::setActiveWindow(&d);  // a shortcut of the window needs it active
         ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
         PressKeyOn(d, IDC_LOCAL_FOLDER, Qt::Key_Q, Qt::ControlModifier);
     }},
};

// Each way to end: at once while the form is as saved; with a change, the question, and Save,
// Discard or Cancel decide.
class WindowEnding : public DialogTest, public ::testing::WithParamInterface<Ending> {
protected:
    // Runs the window, does the ending once it runs; the result, or kStillRunning.
    int RunAndEnd() {
        CVorlaneDlg& dialog = Dialog();
        const Ending ending = GetParam();
        // Queued before DoModal, which blocks: the ending runs as soon as the modal loop turns.
        // Passing the dialog as context drops the timer if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog, ending] { ending.act(dialog); });
        // Keeps a refused ending from blocking the test for good: if the window is still open
        // after 300 ms it is closed with a result of its own, and done() does not ask about
        // changes.
        QTimer::singleShot(300, &dialog, [&dialog] {
            if (dialog.isVisible()) {
                dialog.done(kStillRunning);
            }
        });
        return dialog.DoModal();
    }
    void SelectWebsiteAfterStart() {
        // The profile must be on disk before the restart that fills the website list. Selecting it
        // loads its values, which makes them the saved state that later edits are compared with.
        // The window is hidden again because DoModal shows it itself.
        m_temp.AddFile("Tessaly/Vorlane/Settings/example_org.ini",
                       "[Settings]\r\nURL=http://www.example.org\r\nFOLDER=/site\r\n");
        RestartDialog();
        ShowActive();
        SelectWebsite("http://www.example.org");
        Dialog().hide();
    }
    // Must differ from QDialog's own results, 0 for Rejected and 1 for Accepted.
    static constexpr int kStillRunning = 99;
};

TEST_P(WindowEnding, EndsAtOnceWithoutChanges) {
    EXPECT_EQ(RunAndEnd(), QDialog::Rejected);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(m_messages.Texts().empty());  // nothing to ask
}

TEST_P(WindowEnding, AsksAboutChangesAndTheAnswerDecides) {
    const std::string settings = SettingsFolder();
    SelectWebsiteAfterStart();
    Dialog().SetDlgItemText(IDC_LOCAL_FOLDER, "/changed");
    const std::string question = "Save the changes to http://www.example.org?";

    // The answer is supplied in advance because the question comes up inside DoModal, where the
    // test has no chance to reply.
    m_messages.AddAnswer(ui::Answer::kCancel);
    EXPECT_EQ(RunAndEnd(), kStillRunning);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{question});

    // Clearing lets each round expect exactly one question. The cancelled round left "/changed" in
    // the form, so the next one asks again without a new edit.
    m_messages.Clear();
    m_messages.AddAnswer(ui::Answer::kDiscard);
    EXPECT_EQ(RunAndEnd(), QDialog::Rejected);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{question});
    // Read from the file, not from the form: discarding must leave the stored folder as it was.
    // The form still holds the edit, which the last round then saves.
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(settings + "example_org.ini").folder, "/site");

    m_messages.Clear();
    m_messages.AddAnswer(ui::Answer::kSave);
    EXPECT_EQ(RunAndEnd(), QDialog::Rejected);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{question});
    EXPECT_EQ(profiles::LoadWebsiteProfileValues(settings + "example_org.ini").folder, "/changed");
}

// Enter ends nothing: in a one-line field it does nothing, in an exclusion box it breaks the line.
TEST_F(DialogTest, EnterNeverEndsTheWindow) {
    ShowActive();
    Type(IDC_WEBSITE, "http://www.example.org");
    PressKeyOn(Dialog(), IDC_WEBSITE, Qt::Key_Return);
    Type(IDC_LOCAL_FOLDER, "/srv/site");
    // Key_Enter is the key on the number pad and Key_Return the main one; both are tried.
    PressKeyOn(Dialog(), IDC_LOCAL_FOLDER, Qt::Key_Enter);
    PressKeyOn(Dialog(), IDC_DATE_CHECK, Qt::Key_Return);
    Type(IDC_EXCLUDE_FOLDERS, "admin");
    QTest::keyClick(Control<QWidget>(IDC_EXCLUDE_FOLDERS), Qt::Key_Return);
    QTest::keyClicks(Control<QWidget>(IDC_EXCLUDE_FOLDERS), "tmp");
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_WEBSITE), "http://www.example.org");
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), "/srv/site");
    // The line break comes back as CR LF, the form in which the dialog hands out text of several
    // lines.
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_EXCLUDE_FOLDERS), "admin\r\ntmp");
    // The form has been changed by now, so an attempt to end the window would have left a question
    // here.
    EXPECT_TRUE(m_messages.Texts().empty());
    Dialog().hide();
}

// The six endings and the two TEST_P bodies give twelve tests, named like
// Ways/WindowEnding.EndsAtOnceWithoutChanges/Escape. A new row in kEndings is covered by both
// without further work.
INSTANTIATE_TEST_SUITE_P(Ways, WindowEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
