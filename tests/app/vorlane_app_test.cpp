// The application object: the program's life is the main window's modal run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>

#include "../cli/run_program.h"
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

// A signal that asks the program to end (Ctrl+C, a stop from the system or the session, a hang-
// up) during a run: the run is cancelled, the old sitemap stays byte for byte, no temporary file
// is left, and the program ends with the status of a program stopped by that signal.
TEST(SignalTest, ASignalDuringARunKeepsTheOldSitemapAndEndsTheProgram) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        testing_support::TempFolder temp;
        for (int page = 0; page < 400; ++page) {
            temp.AddFile("site/page" + std::to_string(page) + ".html");
        }
        const std::string old = temp.AddFile("out/sitemap.xml", "<?xml version=\"1.0\"?><urlset/>\n");
        int output[2];
        ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t child = cli_testing::Spawn(
            WINDOW_SIGNAL_PROBE, {temp / "site", old},
            cli_testing::EnvironmentWith({{"XDG_DATA_HOME", temp.Path()}, {"QT_QPA_PLATFORM", "offscreen"}}), output[1],
            devNull);
        ::close(output[1]);
        ::close(devNull);
        ASSERT_GT(child, 0);

        std::string said;
        pollfd wait{output[0], POLLIN, 0};
        while (said.find("running\n") == std::string::npos && ::poll(&wait, 1, 10000) == 1) {
            char buffer[64];
            const ssize_t got = ::read(output[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            said.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(output[0]);
        EXPECT_EQ(said, "running\n") << signalNumber;
        ::kill(child, signalNumber);
        EXPECT_EQ(cli_testing::WaitFor(child), 128 + signalNumber) << signalNumber;

        EXPECT_EQ(testing_support::ReadWholeFile(old), "<?xml version=\"1.0\"?><urlset/>\n") << signalNumber;
        for (const auto& entry : std::filesystem::directory_iterator(temp / "out")) {
            EXPECT_EQ(entry.path().filename(), "sitemap.xml") << "left behind: " << entry.path();
        }
    }
}

}  // namespace
