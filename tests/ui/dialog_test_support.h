// What every main-window test needs: a temporary data folder in place of the user's, the seams
// answered instead of shown, and quick ways to reach and drive the controls.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "profiles/program_folders.h"
#include "support/temp_folder.h"
#include "ui/dialog_template.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "ui/vorlane_dlg.h"

namespace ui_testing {

// The first line of each message: all a test of something else needs of a run's report.
std::vector<std::string> FirstLines(const std::vector<std::string>& texts);

class DialogTest : public ::testing::Test {
public:  // table rows drive a test through these
    DialogTest() : m_dataHome("XDG_DATA_HOME", m_temp.Path()) { profiles::ForgetProgramFolderPaths(); }
    ~DialogTest() override { profiles::ForgetProgramFolderPaths(); }

    // The settings folder below the temporary data folder, made without the first-run sample.
    std::string SettingsFolder() {
        m_temp.AddFolder("Tessaly/Vorlane/Settings");
        return m_temp / "Tessaly/Vorlane/Settings/";
    }
    std::string ProductFolder() const { return m_temp / "Tessaly/Vorlane/"; }

    CVorlaneDlg& Dialog() {
        if (!m_dialog) {
            m_dialog = std::make_unique<CVorlaneDlg>();
        }
        return *m_dialog;
    }
    // Starts a new dialog, as the next start of the program would.
    CVorlaneDlg& RestartDialog() {
        m_dialog.reset();
        profiles::ForgetProgramFolderPaths();
        return Dialog();
    }
    // Shows the dialog and makes it the active window, so that focus changes take place.
    void ShowActive() {
        Dialog().show();
        QApplication::setActiveWindow(&Dialog());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog()));
    }

    // Types into a control as a user would; the website box takes the text in its edit field.
    void Type(int id, const QString& text);
    void Click(int id) { QTest::mouseClick(Control<QWidget>(id), Qt::LeftButton); }
    // Chooses an entry of the website box's list with the arrow keys, as a user would.
    // An entry that cannot be chosen (a file that is no profile) is let go again: `stays` false.
    void SelectWebsite(const QString& entry, bool stays = true);

    template <class T>
    T* Control(int id) {
        T* control = Dialog().findChild<T*>(ui::ControlObjectName(id));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }

    testing_support::TempFolder m_temp;
    testing_support::ScopedEnvironment m_dataHome;
    ui::MessageBoxRecorder m_messages;
    ui::FileDialogAnswers m_fileDialogs;
    std::unique_ptr<CVorlaneDlg> m_dialog;
};

}  // namespace ui_testing
