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
#include <map>
#include <vector>

#include "dialog_test_support.h"

namespace {

using namespace ui;
using ui_testing::DialogTest;

QStringList Entries(const QComboBox* combo) {
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i) {
        entries << combo->itemText(i);
    }
    return entries;
}

const QString kFoldersHint = QStringLiteral("List of folders seperated by comma\n(Example: admin,etc,secret)");
const QString kFilesHint =
    QStringLiteral("List of files seperated by comma\n(Example: robots.txt,secret.html,*.jpg,*.gif,*.php)");

// ---- Initial state ----

TEST_F(DialogTest, FirstRunShowsTheInitialStateOfEveryControl) {
    CVorlaneDlg& dialog = Dialog();

    auto* website = Control<QComboBox>(IDC_WEBSITE);
    EXPECT_TRUE(website->isEnabled());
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
    EXPECT_EQ(dialog.GetDlgItemText(IDC_DATE_PICKER), QDate::currentDate().toString("yyyy-MM-dd").toStdString());

    EXPECT_FALSE(Control<QCheckBox>(IDC_TIME_CHECK)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(IDC_TIME_CHECK)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(IDC_SYSTEM_TIME_RADIO)->isEnabled());
    EXPECT_FALSE(Control<QRadioButton>(IDC_TIME_RADIO)->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(IDC_SYSTEM_TIME_RADIO)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(IDC_TIME_RADIO)->isChecked());
    auto* time = Control<QTimeEdit>(IDC_TIME_PICKER);
    EXPECT_FALSE(time->isEnabled());
    EXPECT_LE(std::abs(time->time().secsTo(QTime::currentTime())), 60);
    EXPECT_FALSE(Control<QComboBox>(IDC_TIME_ZONE_LIST)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(IDC_TIME_ZONE_LIST)->currentText(), "UTC+00:00");

    EXPECT_TRUE(Control<QPlainTextEdit>(IDC_EXCLUDE_FOLDERS)->isEnabled());
    EXPECT_EQ(Control<QPlainTextEdit>(IDC_EXCLUDE_FOLDERS)->toPlainText(), kFoldersHint);
    EXPECT_TRUE(Control<QPlainTextEdit>(IDC_EXCLUDE_FILES)->isEnabled());
    EXPECT_EQ(Control<QPlainTextEdit>(IDC_EXCLUDE_FILES)->toPlainText(), kFilesHint);
    // The boxes hand their text out with CR LF, as the hint texts hold it.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EXCLUDE_FOLDERS),
              "List of folders seperated by comma\r\n(Example: admin,etc,secret)");
}

TEST_F(DialogTest, TheThreeListsHoldTheirEntriesInIndexOrder) {
    EXPECT_EQ(Entries(Control<QComboBox>(IDC_CHANGEFREQ_LIST)),
              (QStringList{"always", "daily", "hourly", "monthly", "never", "weekly", "yearly"}));
    EXPECT_EQ(Entries(Control<QComboBox>(IDC_PRIORITY_LIST)),
              (QStringList{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}));
    const QStringList zones = Entries(Control<QComboBox>(IDC_TIME_ZONE_LIST));
    ASSERT_EQ(zones.size(), 40);
    EXPECT_EQ(zones.front(), "UTC-12:00");
    EXPECT_EQ(zones[9], "UTC-04:30");
    EXPECT_EQ(zones[15], "UTC+00:00");
    EXPECT_EQ(zones[23], "UTC+05:30");
    EXPECT_EQ(zones[37], "UTC+12:45");
    EXPECT_EQ(zones.back(), "UTC+14:00");
}

// ---- The website list ----

TEST_F(DialogTest, WebsiteListIsSortedWithoutRegardToCaseAndKeepsEmptyEntries) {
    const std::string settings = SettingsFolder();
    m_temp.AddFile("Tessaly/Vorlane/Settings/b.ini", "[Settings]\r\nURL=http://beta.example\r\n");
    m_temp.AddFile("Tessaly/Vorlane/Settings/a.ini", "[Settings]\r\nURL=HTTP://Alpha.example\r\n");
    m_temp.AddFile("Tessaly/Vorlane/Settings/c.ini", "[Settings]\r\nURL=http://charlie.example\r\n");
    m_temp.AddFile("Tessaly/Vorlane/Settings/notes.txt", "not a profile");
    m_temp.AddFile("Tessaly/Vorlane/Settings/old/d.ini", "[Settings]\r\nURL=http://delta.example\r\n");

    auto* website = Control<QComboBox>(IDC_WEBSITE);
    // notes.txt and the folder "old" give an empty entry each; no sample is written.
    EXPECT_EQ(Entries(website), (QStringList{"", "", "HTTP://Alpha.example", "http://beta.example",
                                             "http://charlie.example", "http://delta.example"}));
    EXPECT_EQ(website->currentIndex(), -1);
    EXPECT_EQ(website->currentText(), "");
}

TEST_F(DialogTest, AnEmptySettingsFolderGivesAnEmptyList) {
    SettingsFolder();
    EXPECT_EQ(Control<QComboBox>(IDC_WEBSITE)->count(), 0);
}

// ---- The window itself ----

// A fixed font, so that the dialog units give known pixels: DejaVu Sans Mono at 12 pixels has
// an average character width of 7 and a height of 14 pixels, a dialog unit is then 7/4 pixels
// across and 14/8 down.
class FixedFontTest : public DialogTest {
protected:
    FixedFontTest() : m_oldFont(QApplication::font()) {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(12);
        QApplication::setFont(font);
    }
    ~FixedFontTest() override { QApplication::setFont(m_oldFont); }

private:
    QFont m_oldFont;
};

TEST_F(FixedFontTest, ControlsSitAtThePixelsTheirDialogUnitsGive) {
    CVorlaneDlg& dialog = Dialog();
    ASSERT_EQ(QFontInfo(dialog.font()).family(), "DejaVu Sans Mono");
    ASSERT_EQ(DialogBaseUnits(dialog.font()), QSize(7, 14));
    EXPECT_EQ(dialog.windowTitle(), "Vorlane");

    const QWidget* client = dialog.findChild<QWidget*>("client");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), QSize(663, 599));             // 379 x 342 units
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());  // fixed size
    EXPECT_EQ(dialog.size(), QSize(663, client->y() + 599));
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    // x * 7 / 4 and y * 14 / 8, rounded to the nearest pixel.
    EXPECT_EQ(Control<QWidget>(IDC_GENERATE)->geometry(), QRect(116, 532, 114, 33));       // 66,304 65x19
    EXPECT_EQ(Control<QWidget>(IDC_EXIT)->geometry(), QRect(488, 532, 114, 33));           // 279,304 65x19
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
    EXPECT_EQ(Control<QPushButton>(IDC_GENERATE)->text(), "Generate SiteMap");
    EXPECT_EQ(Control<QCheckBox>(IDC_INCLUDE_FOLDER_NAMES)->text(), "Include Folder(s) Name");
    EXPECT_EQ(Control<QGroupBox>(IDC_TIME_GROUP)->title(), "Last Modified Time Settings");
    EXPECT_EQ(dialog.findChild<QLabel*>("label23")->text(), "Website(URL):");
    EXPECT_EQ(dialog.findChild<QLabel*>("label14")->text(), "Time zone:");
    EXPECT_TRUE(Control<QComboBox>(IDC_WEBSITE)->isEditable());
    EXPECT_FALSE(Control<QComboBox>(IDC_CHANGEFREQ_LIST)->isEditable());
}

TEST_F(DialogTest, TheGroupBoxLiesBehindTheControlsInIt) {
    CVorlaneDlg& dialog = Dialog();
    dialog.show();
    auto* timeCheck = Control<QCheckBox>(IDC_TIME_CHECK);
    const QWidget* client = dialog.findChild<QWidget*>("client");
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
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
}

TEST_F(DialogTest, TabVisitsTheTabStopsInTemplateOrder) {
    ShowActive();
    // Disabled controls, labels, the group box and the radio buttons are passed by.
    const std::vector<int> expected = {IDC_WEBSITE,
                                       IDC_OPEN_FOLDER,
                                       IDC_CHOOSE_SITEMAP_PATH,
                                       IDC_CHANGEFREQ_CHECK,
                                       IDC_PRIORITY_CHECK,
                                       IDC_DATE_CHECK,
                                       IDC_INCLUDE_FOLDER_NAMES,
                                       IDC_EXCLUDE_FOLDERS,
                                       IDC_EXCLUDE_FILES,
                                       IDC_GENERATE,
                                       IDC_SAVE_WEBSITE,
                                       IDC_DELETE_WEBSITE,
                                       IDC_EXIT,
                                       IDC_LOCAL_FOLDER,
                                       IDC_WEBSITE};
    std::vector<int> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        int id = Dialog().GetDlgCtrlID(focus);
        if (id == kNoControlId) {
            id = Dialog().GetDlgCtrlID(focus->parentWidget());  // the website box's edit field
        }
        visited.push_back(id);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, expected);
    Dialog().hide();
}

TEST_F(DialogTest, NoPushButtonIsDrawnOrReportedAsDefault) {
    ShowActive();
    // Enter ends the window wherever no button has the focus, so no button may look as if it
    // took Enter: not at start, and not after the focus has passed over it.
    const auto expectNoDefault = [this](const char* when) {
        for (QPushButton* button : Dialog().findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->isDefault()) << when << " " << button->objectName().toStdString();
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->state().defaultButton) << when << " " << button->objectName().toStdString();
        }
    };
    expectNoDefault("at start");
    for (int id : {IDC_OPEN_FOLDER, IDC_GENERATE, IDC_EXIT}) {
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
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
    QWidget* popup = picker->calendarWidget()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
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
    picker->setCurrentSectionIndex(0);
    QTest::keyClick(picker, Qt::Key_Right);
    EXPECT_EQ(picker->currentSection(), QDateTimeEdit::MonthSection);
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(picker->date(), QDate(2012, 6, 17));
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(IDC_TIME_CHECK));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), picker);
    Dialog().hide();
}

TEST_F(DialogTest, MenuBarHoldsFileExitOptionsAndHelpAbout) {
    const QMenuBar* bar = Dialog().findChild<QMenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Options");
    EXPECT_EQ(menus[2]->text(), "&Help");
    for (const QAction* menu : menus) {
        ASSERT_EQ(menu->menu()->actions().size(), 1);
    }
    EXPECT_EQ(menus[0]->menu()->actions()[0], Dialog().findChild<QAction*>("menu32771"));
    EXPECT_EQ(menus[0]->menu()->actions()[0]->text(), "E&xit");
    EXPECT_EQ(menus[1]->menu()->actions()[0], Dialog().findChild<QAction*>("menu32773"));
    EXPECT_EQ(menus[1]->menu()->actions()[0]->text(), QString::fromUtf8("&Website Options\u2026"));
    EXPECT_EQ(menus[2]->menu()->actions()[0], Dialog().findChild<QAction*>("menu32772"));
    EXPECT_EQ(menus[2]->menu()->actions()[0]->text(), "About");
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

    dialog.EnableWindow(IDC_TIME_CHECK, true);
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
    for (int i = 0; i < 100 && QToolTip::isVisible(); ++i) {
        QTest::qWait(10);
    }
}

void Hover(QWidget* widget) {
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
    for (const DialogControl& control : VorlaneDialogTemplate().controls) {
        ++row;
        if (!tips.contains(control.id)) {
            Hover(dialog.findChild<QWidget*>(ControlObjectName(control, row)));
            EXPECT_FALSE(QToolTip::isVisible()) << row << " shows " << QToolTip::text().toStdString();
        }
    }
    for (const auto& [id, text] : tips) {
        Hover(dialog.GetDlgItem(id));
        EXPECT_TRUE(QToolTip::isVisible()) << id;
        EXPECT_EQ(QToolTip::text(), text) << id;
    }
    WaitUntilNoTooltip();
    dialog.hide();
}

// ---- The message box ----

TEST_F(DialogTest, MessageBoxIsAWarningWithOneOkButtonCaptionedWithTheProgramName) {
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
    const char* name;
    int result;
    void (*act)(CVorlaneDlg&);
};

void PressKeyOn(CVorlaneDlg& dialog, int id, Qt::Key key) {
    QWidget* control = dialog.GetDlgItem(id);
    if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->isEditable()) {
        control = combo->lineEdit();
    }
    control->setFocus();
    QTest::keyClick(control, key);
}

const Ending kEndings[] = {
    {"EnterInWebsiteBox", QDialog::Accepted, [](CVorlaneDlg& d) { PressKeyOn(d, IDC_WEBSITE, Qt::Key_Return); }},
    {"EnterInLocalFolder", QDialog::Accepted, [](CVorlaneDlg& d) { PressKeyOn(d, IDC_LOCAL_FOLDER, Qt::Key_Return); }},
    {"EnterInExclusionBox", QDialog::Accepted, [](CVorlaneDlg& d) { PressKeyOn(d, IDC_EXCLUDE_FILES, Qt::Key_Enter); }},
    {"EnterOnCheckBox", QDialog::Accepted, [](CVorlaneDlg& d) { PressKeyOn(d, IDC_DATE_CHECK, Qt::Key_Return); }},
    {"Escape", QDialog::Rejected, [](CVorlaneDlg& d) { PressKeyOn(d, IDC_LOCAL_FOLDER, Qt::Key_Escape); }},
    {"CloseBox", QDialog::Rejected, [](CVorlaneDlg& d) { d.close(); }},
    {"ExitButton", QDialog::Rejected,
     [](CVorlaneDlg& d) { QTest::mouseClick(d.GetDlgItem(IDC_EXIT), Qt::LeftButton); }},
    {"EnterOnExitButton", QDialog::Rejected, [](CVorlaneDlg& d) { PressKeyOn(d, IDC_EXIT, Qt::Key_Return); }},
};

class WindowEnding : public DialogTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(WindowEnding, EndsTheModalRun) {
    CVorlaneDlg& dialog = Dialog();
    const Ending ending = GetParam();
    constexpr int kStillRunning = 99;
    QTimer::singleShot(0, &dialog, [&dialog, ending] { ending.act(dialog); });
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(kStillRunning); });
    EXPECT_EQ(dialog.DoModal(), ending.result);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(m_messages.Texts().empty());  // nothing is asked on the way out
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowEnding, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
