// The main window: every setting of one website in its controls, and the commands on them.
#pragma once

#include <QIcon>
#include <QString>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "profiles/website_profile_values.h"
#include "sitemap/generate_command.h"
#include "ui/template_dialog.h"
#include "ui/website_options_dlg.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;
class QTimeEdit;

namespace ui {
class GenerationRun;
class WebsiteBox;
}  // namespace ui

// The controls are made from VorlaneDialogTemplate() when the object is made, and the window is
// initialised right away (OnInitDialog), so a new object is ready to run or to inspect. Each
// control's object name is ui::ControlObjectName of its row ("ctl1010", "label23"); the menu
// bar is "menuBar", its commands "menu32771", "menu32772", "menu32773" and "menu32774". The options of
// Website Options are part of the form: Save Website writes them, Load Website reads them and
// Generate uses them.
class CVorlaneDlg : public ui::TemplateDialog {
    Q_OBJECT

public:
    explicit CVorlaneDlg(QWidget* parent = nullptr);
    ~CVorlaneDlg() override;

    // Runs the window until it ends; the result says how (Accepted for Enter, else Rejected).
    int DoModal();

    // The whole text: an edit's or combo box's text (the selected entry's for a drop-down list,
    // "" when none), a picker's text as displayed. Multi-line boxes give CR LF line ends.
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, std::string_view text);
    // Check states: 0 unchecked, 1 checked, 2 indeterminate.
    int IsDlgButtonChecked(int id) const;
    // Checks `check` and clears every other radio button from `first` to `last`.
    void CheckRadioButton(int first, int last, int check);
    void EnableWindow(int id, bool enable);
    bool IsWindowEnabled(int id) const;
    // Adds an entry to a combo box: at its sorted place in a sorted one, else at the end.
    int AddString(int id, std::string_view text);

    // Ends the window; an open folder browser is closed and a Generate run cancelled first.
    void done(int result) override;

    // Esc, the close box, "Exit", File -> Exit and Ctrl+Q: during a run, asks whether to stop
    // it (and ends once it has stopped); otherwise, when the form differs from the saved
    // profile, asks "Save the changes to ...?" (Save, Discard, Cancel); then ends.
    void reject() override;

    // Ends at once, asking nothing: a run is cancelled (the old sitemap stays) and every box
    // open on top is closed. For the signals that ask the program to end.
    void EndNow();

    // True when the form holds something the saved profile (or, before any, the start-up form)
    // does not: what Save Website would write, Website Options included.
    bool FormChanged() const;

    // The status line's text: the last short confirmation.
    QString StatusText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Notification { Clicked, SelChange, SetFocus, KillFocus, Command, ToolTipText };
    using Handler = void (CVorlaneDlg::*)();
    using ToolTipHandler = bool (CVorlaneDlg::*)(int, QString&) const;  // true when handled
    // One row: the controls from firstId to lastId, the event, and its one handler.
    struct MessageMapEntry {
        int firstId;
        int lastId;
        Notification code;
        std::variant<Handler, ToolTipHandler> handler;
    };
    static const MessageMapEntry kMessageMap[];

    void CreateWindowFromTemplate();
    QMenuBar* CreateMenuBar();
    void ConnectMessageMap();
    const MessageMapEntry* FindMessageMapEntry(int id, Notification code) const;
    void DoDataExchange();
    bool OnInitDialog();
    void FillWebsiteList();
    void FillTimeZoneList();
    void SetInitialControlStates();
    void OnOK();
    void OnCancel();

    // Handlers, in the order of the message map.
    void OnOpenFolder();
    void OnChangeFrequencyCheck();
    void OnPriorityCheck();
    void OnMenuExit();
    std::optional<sitemap::ComposedSettings> ComposeFormSettings();
    void OnGenerateSitemap();
    void OnSaveWebsite();
    void OnWebsiteSelChange();
    bool OnToolTipNeedText(int id, QString& text) const;
    void OnExcludeFoldersSetFocus();
    void OnExcludeFilesSetFocus();
    void OnExcludeFilesKillFocus();
    void OnExcludeFoldersKillFocus();
    void OnDateCheck();
    void OnTimeCheck();
    void OnTimeRadio();
    void OnSystemTimeRadio();
    void OnDeleteWebsite();
    void OnMenuAbout();
    void OnChooseSitemapPath();
    void OnMenuWebsiteOptions();
    void OnMenuCheckSitemap();

    // The form's values as Generate reads them, Website Options' included.
    sitemap::GenerateInput ReadGenerateInput(const ui::WebsiteOptions& options) const;

    // The profile commands' work. SaveWebsiteProfile: true when saved (or nothing to save
    // because there is no address); a failure is reported.
    bool SaveWebsiteProfile();
    void LoadWebsiteProfile();
    profiles::WebsiteProfileValues FormValues() const;
    void MarkFormSaved();
    void CreateStatusLine();
    void SetStatus(const std::string& text);
    bool ConfirmEnd();
    std::string SelectedWebsiteEntry() const;
    void RemoveHint(int id, std::string_view hint);
    void RestoreHint(int id, std::string_view hint);
    void ShowMessage(std::string_view text);

    QIcon m_hIcon;
    QCheckBox* m_chkDate = nullptr;
    QCheckBox* m_chkChangeFrequency = nullptr;
    QCheckBox* m_chkPriority = nullptr;
    QComboBox* m_cboChangeFrequency = nullptr;
    QComboBox* m_cboPriority = nullptr;
    QDateEdit* m_dtpDate = nullptr;
    ui::WebsiteBox* m_cboWebsite = nullptr;
    QPlainTextEdit* m_edtExcludeFiles = nullptr;
    QPlainTextEdit* m_edtExcludeFolders = nullptr;
    QComboBox* m_cboTimeZone = nullptr;
    QTimeEdit* m_dtpTime = nullptr;
    QCheckBox* m_chkTime = nullptr;
    QCheckBox* m_chkIncludeFolderNames = nullptr;

    ui::WebsiteOptions m_options;  // the form's Website Options
    bool m_toolTipsEnabled = false;
    ui::GenerationRun* m_run = nullptr;            // the Generate run in progress, if any
    bool m_ending = false;                         // the window is closing
    bool m_endAfterRun = false;                    // the user chose to end during a run
    profiles::WebsiteProfileValues m_savedValues;  // the form as last loaded or saved
    ui::WebsiteOptions m_savedOptions;
    QStatusBar* m_statusLine = nullptr;
};
