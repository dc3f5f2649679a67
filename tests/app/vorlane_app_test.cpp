// The application object: the program's life is the main window's modal run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include "app/vorlane_app.h"
#include "profiles/program_folders.h"
#include "support/temp_folder.h"
#include "ui/dialog_template.h"
#include "ui/vorlane_dlg.h"

namespace {

CVorlaneDlg* RunningWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<CVorlaneDlg*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

QFileDialog* OpenFolderBrowser() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* browser = qobject_cast<QFileDialog*>(widget); browser != nullptr && browser->isVisible()) {
            return browser;
        }
    }
    return nullptr;
}

class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest() { profiles::ForgetProgramFolderPaths(); }
    ~ApplicationTest() override { profiles::ForgetProgramFolderPaths(); }

    testing_support::TempFolder m_temp;
    testing_support::ScopedEnvironment m_dataHome{"XDG_DATA_HOME", m_temp.Path()};
};

TEST_F(ApplicationTest, FileExitWithAFolderBrowserOpenEndsTheProgram) {
    bool browserWasOpen = false;
    QTimer::singleShot(0, [] {
        if (CVorlaneDlg* window = RunningWindow()) {
            QTest::mouseClick(window->GetDlgItem(ui::IDC_OPEN_FOLDER), Qt::LeftButton);
        }
    });
    QTimer::singleShot(300, [&browserWasOpen] {
        browserWasOpen = OpenFolderBrowser() != nullptr;
        if (CVorlaneDlg* window = RunningWindow()) {
            window->findChild<QAction*>("menu32771")->trigger();
        }
    });
    // Should the program not end, this ends it, and the test fails on what it left open.
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&watchdogFired] {
        watchdogFired = true;
        if (QFileDialog* browser = OpenFolderBrowser()) {
            browser->reject();
        }
        if (CVorlaneDlg* window = RunningWindow()) {
            window->done(0);
        }
    });
    watchdog.start(5000);

    CVorlaneApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(browserWasOpen);
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(OpenFolderBrowser(), nullptr);
}

}  // namespace
