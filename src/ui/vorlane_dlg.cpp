// The main window: its controls from the template, its initial state, the time rule, and the
// message map that ties the controls' events to the handlers.
#include "ui/vorlane_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTimeEdit>
#include <QToolTip>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "platform/file_system.h"
#include "profiles/profile_form.h"
#include "profiles/program_folders.h"
#include "profiles/run_paths.h"
#include "profiles/website_profile.h"
#include "profiles/website_profile_values.h"
#include "sitemap/generate_command.h"
#include "sitemap/option_lists.h"
#include "sitemap/path_rules.h"
#include "sitemap/sitemap_index.h"
#include "sitemap/website_address.h"
#include "ui/about_dlg.h"
#include "ui/check_sitemap_dlg.h"
#include "ui/file_dialogs.h"
#include "ui/generation_run.h"
#include "ui/local_clock.h"
#include "ui/message_box.h"
#include "ui/program_icon.h"
#include "ui/website_box.h"

using namespace ui;

namespace {

constexpr std::string_view kMessageSelectSitemapPath = "Please select the path to save sitemap file";
constexpr std::string_view kMessageDeleted = "Sucessfully deleted!!!";
constexpr std::string_view kQuestionStopRun =
    "A sitemap is being generated. Stop it and close the window? The old sitemap is kept.";
constexpr std::string_view kMessageWriteError = "Error! in writing the file!!!";

std::string AsciiLowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The example folder address of the "Include Folder(s) Name" tooltip is on the maker's site.
const QString kIncludeFolderNamesTip = QStringLiteral(
    "Check this option, Incase if you have excluded index.htm,default.htm and want to include folder names in "
    "sitemap \r\n example: http://www.tessaly.example/deals/  instead of "
    "http://www.tessaly.example/deals/index.html  ");

}  // namespace

// In the order in which the events are looked up; no two entries match the same event.
const CVorlaneDlg::MessageMapEntry CVorlaneDlg::kMessageMap[] = {
    {IDC_OPEN_FOLDER, IDC_OPEN_FOLDER, Notification::Clicked, &CVorlaneDlg::OnOpenFolder},
    {IDC_CHANGEFREQ_CHECK, IDC_CHANGEFREQ_CHECK, Notification::Clicked, &CVorlaneDlg::OnChangeFrequencyCheck},
    {IDC_PRIORITY_CHECK, IDC_PRIORITY_CHECK, Notification::Clicked, &CVorlaneDlg::OnPriorityCheck},
    {ID_MENU_EXIT, ID_MENU_EXIT, Notification::Command, &CVorlaneDlg::OnMenuExit},
    {IDC_GENERATE, IDC_GENERATE, Notification::Clicked, &CVorlaneDlg::OnGenerateSitemap},
    {IDC_SAVE_WEBSITE, IDC_SAVE_WEBSITE, Notification::Clicked, &CVorlaneDlg::OnSaveWebsite},
    {IDC_WEBSITE, IDC_WEBSITE, Notification::SelChange, &CVorlaneDlg::OnWebsiteSelChange},
    {0, 65535, Notification::ToolTipText, &CVorlaneDlg::OnToolTipNeedText},
    {IDC_EXCLUDE_FOLDERS, IDC_EXCLUDE_FOLDERS, Notification::SetFocus, &CVorlaneDlg::OnExcludeFoldersSetFocus},
    {IDC_EXCLUDE_FILES, IDC_EXCLUDE_FILES, Notification::SetFocus, &CVorlaneDlg::OnExcludeFilesSetFocus},
    {IDC_EXCLUDE_FILES, IDC_EXCLUDE_FILES, Notification::KillFocus, &CVorlaneDlg::OnExcludeFilesKillFocus},
    {IDC_EXCLUDE_FOLDERS, IDC_EXCLUDE_FOLDERS, Notification::KillFocus, &CVorlaneDlg::OnExcludeFoldersKillFocus},
    {IDC_DATE_CHECK, IDC_DATE_CHECK, Notification::Clicked, &CVorlaneDlg::OnDateCheck},
    {IDC_TIME_CHECK, IDC_TIME_CHECK, Notification::Clicked, &CVorlaneDlg::OnTimeCheck},
    {IDC_TIME_RADIO, IDC_TIME_RADIO, Notification::Clicked, &CVorlaneDlg::OnTimeRadio},
    {IDC_SYSTEM_TIME_RADIO, IDC_SYSTEM_TIME_RADIO, Notification::Clicked, &CVorlaneDlg::OnSystemTimeRadio},
    {IDC_DELETE_WEBSITE, IDC_DELETE_WEBSITE, Notification::Clicked, &CVorlaneDlg::OnDeleteWebsite},
    {ID_MENU_ABOUT, ID_MENU_ABOUT, Notification::Command, &CVorlaneDlg::OnMenuAbout},
    {IDC_CHOOSE_SITEMAP_PATH, IDC_CHOOSE_SITEMAP_PATH, Notification::Clicked, &CVorlaneDlg::OnChooseSitemapPath},
    {ID_MENU_WEBSITE_OPTIONS, ID_MENU_WEBSITE_OPTIONS, Notification::Command, &CVorlaneDlg::OnMenuWebsiteOptions},
    {ID_MENU_CHECK_SITEMAP, ID_MENU_CHECK_SITEMAP, Notification::Command, &CVorlaneDlg::OnMenuCheckSitemap},
};

CVorlaneDlg::CVorlaneDlg(QWidget* parent) : TemplateDialog(parent), m_hIcon(ProgramIcon()) {
    CreateWindowFromTemplate();
    DoDataExchange();
    ConnectMessageMap();
    OnInitDialog();
}

CVorlaneDlg::~CVorlaneDlg() = default;

int CVorlaneDlg::DoModal() {
    m_ending = false;
    // Modal to no other window: the folder browser, which has no owner, stays usable.
    setWindowModality(Qt::WindowModal);
    return exec();
}

void CVorlaneDlg::CreateWindowFromTemplate() {
    CreateFromTemplate(VorlaneDialogTemplate(), CreateMenuBar());
    CreateStatusLine();
    // The keyboard's ways to the two commands used most; Ctrl+Q is File -> Exit's own.
    const std::pair<QKeySequence, int> shortcuts[] = {{QKeySequence(Qt::CTRL | Qt::Key_G), IDC_GENERATE},
                                                      {QKeySequence(Qt::CTRL | Qt::Key_S), IDC_SAVE_WEBSITE}};
    for (const auto& [keys, id] : shortcuts) {
        auto* shortcut = new QShortcut(keys, this);
        auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
    // The Exit button carries the Cancel command, which the base dialog handles.
    QPushButton* exitButton = nullptr;
    DDX_Control(IDC_EXIT, exitButton);
    connect(exitButton, &QPushButton::clicked, this, &CVorlaneDlg::OnCancel);
}

QMenuBar* CVorlaneDlg::CreateMenuBar() {
    struct MenuItem {
        const char* menu;
        const char* item;
        int command;
    };
    static constexpr MenuItem kMenu[] = {{"&File", "&Check Sitemap\u2026", ID_MENU_CHECK_SITEMAP},
                                         {"&File", "E&xit", ID_MENU_EXIT},
                                         {"&Options", "&Website Options\u2026", ID_MENU_WEBSITE_OPTIONS},
                                         {"&Help", "&About", ID_MENU_ABOUT}};

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setNativeMenuBar(false);  // part of the window, as the layout expects
    QMenu* menu = nullptr;
    for (const MenuItem& item : kMenu) {
        if (menu == nullptr || menu->title() != QString::fromUtf8(item.menu)) {
            menu = bar->addMenu(QString::fromUtf8(item.menu));
        }
        QAction* action = menu->addAction(QString::fromUtf8(item.item));
        action->setObjectName(QStringLiteral("menu%1").arg(item.command));
        action->setData(item.command);
        if (item.command == ID_MENU_EXIT) {
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        }
    }
    return bar;
}

// ---- The message map ----

void CVorlaneDlg::ConnectMessageMap() {
    for (const MessageMapEntry& entry : kMessageMap) {
        const auto* handler = std::get_if<Handler>(&entry.handler);
        const auto run = [this, handler] { (this->*(*handler))(); };
        switch (entry.code) {
            case Notification::Clicked:
                connect(qobject_cast<QAbstractButton*>(GetDlgItem(entry.firstId)), &QAbstractButton::clicked, this,
                        run);
                break;
            case Notification::SelChange:
                connect(qobject_cast<WebsiteBox*>(GetDlgItem(entry.firstId)), &WebsiteBox::SelChange, this, run);
                break;
            case Notification::Command:
                for (QAction* action : findChildren<QAction*>()) {
                    if (action->data().toInt() == entry.firstId) {
                        connect(action, &QAction::triggered, this, run);
                    }
                }
                break;
            case Notification::SetFocus:
            case Notification::KillFocus:
            case Notification::ToolTipText:
                // Delivered through eventFilter.
                for (const DialogControl& control : VorlaneDialogTemplate().controls) {
                    if (control.id != kNoControlId && control.id >= entry.firstId && control.id <= entry.lastId) {
                        GetDlgItem(control.id)->installEventFilter(this);
                    }
                }
                break;
        }
    }
}

const CVorlaneDlg::MessageMapEntry* CVorlaneDlg::FindMessageMapEntry(int id, Notification code) const {
    for (const MessageMapEntry& entry : kMessageMap) {
        if (entry.code == code && id >= entry.firstId && id <= entry.lastId) {
            return &entry;
        }
    }
    return nullptr;
}

bool CVorlaneDlg::eventFilter(QObject* watched, QEvent* event) {
    const int id = GetDlgCtrlID(watched);
    if (id == kNoControlId) {
        return TemplateDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            const Notification code =
                event->type() == QEvent::FocusIn ? Notification::SetFocus : Notification::KillFocus;
            if (const MessageMapEntry* entry = FindMessageMapEntry(id, code)) {
                (this->*std::get<Handler>(entry->handler))();
            }
            break;
        }
        case QEvent::ToolTip: {
            const MessageMapEntry* entry = FindMessageMapEntry(id, Notification::ToolTipText);
            QString text;
            if (!m_toolTipsEnabled || entry == nullptr ||
                !(this->*std::get<ToolTipHandler>(entry->handler))(id, text)) {
                break;
            }
            if (text.isEmpty()) {
                QToolTip::hideText();
            } else {
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, static_cast<QWidget*>(watched));
            }
            return true;
        }
        default:
            break;
    }
    return TemplateDialog::eventFilter(watched, event);
}

void CVorlaneDlg::keyPressEvent(QKeyEvent* event) {
    // A push button with the focus takes Enter itself; anywhere else Enter does nothing, so
    // that no work is lost to a key pressed after typing.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape: the Cancel command
}

void CVorlaneDlg::OnOK() {}

// The Cancel command (Esc, "Exit", the close box) asks before the form is lost.
void CVorlaneDlg::OnCancel() {
    reject();
}

void CVorlaneDlg::reject() {
    if (m_ending) {
        return;
    }
    if (m_run != nullptr) {
        if (m_endAfterRun) {
            return;  // already asked; the run is stopping
        }
        if (AskQuestion(this, kQuestionStopRun, {Answer::kYes, Answer::kNo}) != Answer::kYes) {
            return;
        }
        m_endAfterRun = true;
        m_run->Cancel();  // the Generate handler ends the window once the run has stopped
        return;
    }
    if (ConfirmEnd()) {
        done(QDialog::Rejected);
    }
}

bool CVorlaneDlg::ConfirmEnd() {
    if (!FormChanged()) {
        return true;
    }
    const std::string address = GetDlgItemText(IDC_WEBSITE);
    const std::string question =
        "Save the changes to " + (address.empty() ? std::string("the new website") : address) + "?";
    switch (AskQuestion(this, question, {Answer::kSave, Answer::kDiscard, Answer::kCancel})) {
        case Answer::kSave:
            if (address.empty()) {
                ShowMessage(sitemap::kMessageEnterWebsiteAddress);
                return false;
            }
            return SaveWebsiteProfile();
        case Answer::kDiscard:
            return true;
        default:
            return false;
    }
}

void CVorlaneDlg::EndNow() {
    m_ending = true;
    if (m_run != nullptr) {
        m_run->Cancel();
    }
    // A box open on top runs a loop of its own, which would keep the program alive.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QDialog*>(widget); box != nullptr && box != this && box->isVisible()) {
            box->reject();
        }
    }
    done(QDialog::Rejected);
}

// ---- Binding and initialisation ----

void CVorlaneDlg::DoDataExchange() {
    DDX_Control(IDC_DATE_CHECK, m_chkDate);
    DDX_Control(IDC_CHANGEFREQ_CHECK, m_chkChangeFrequency);
    DDX_Control(IDC_PRIORITY_CHECK, m_chkPriority);
    DDX_Control(IDC_CHANGEFREQ_LIST, m_cboChangeFrequency);
    DDX_Control(IDC_PRIORITY_LIST, m_cboPriority);
    DDX_Control(IDC_DATE_PICKER, m_dtpDate);
    DDX_Control(IDC_WEBSITE, m_cboWebsite);
    DDX_Control(IDC_EXCLUDE_FILES, m_edtExcludeFiles);
    DDX_Control(IDC_EXCLUDE_FOLDERS, m_edtExcludeFolders);
    DDX_Control(IDC_TIME_ZONE_LIST, m_cboTimeZone);
    DDX_Control(IDC_TIME_PICKER, m_dtpTime);
    DDX_Control(IDC_TIME_CHECK, m_chkTime);
    DDX_Control(IDC_INCLUDE_FOLDER_NAMES, m_chkIncludeFolderNames);
}

bool CVorlaneDlg::OnInitDialog() {
    // There is no system menu to extend here; the Help menu carries "About".
    setWindowIcon(m_hIcon);
    FillWebsiteList();
    FillTimeZoneList();
    SetInitialControlStates();
    return true;  // the first tab stop, the website box, gets the focus
}

// Every profile of the settings folder by its address; any other file by its name, marked, so
// that a profile that cannot be read is seen. Called again after a save or a delete.
void CVorlaneDlg::FillWebsiteList() {
    const std::string folder = profiles::GetSettingsFolderPath();
    std::vector<std::string> paths;
    profiles::CollectFolderTree(folder, paths);
    m_cboWebsite->RemoveEntries();
    for (const std::string& path : paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            continue;
        }
        if (const std::string address = profiles::ReadProfileUrl(path); !address.empty()) {
            m_cboWebsite->AddString(address, path);
        } else {
            m_cboWebsite->AddUnreadable(path.substr(folder.size()), path, profiles::ProfileProblem(path));
        }
    }
}

void CVorlaneDlg::FillTimeZoneList() {
    for (std::string_view zone : sitemap::kTimeZones) {
        AddString(IDC_TIME_ZONE_LIST, zone);
    }
}

void CVorlaneDlg::SetInitialControlStates() {
    m_toolTipsEnabled = true;
    m_cboPriority->setCurrentIndex(sitemap::kDefaultPriorityIndex);
    m_dtpDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_dtpDate->setEnabled(false);
    m_cboPriority->setEnabled(false);
    m_cboChangeFrequency->setEnabled(false);
    // The hints show while a box is empty; they are never its text.
    m_edtExcludeFiles->setPlaceholderText(FromUtf8(sitemap::kFilesHint).replace(QStringLiteral("\r\n"), "\n"));
    m_edtExcludeFolders->setPlaceholderText(FromUtf8(sitemap::kFoldersHint).replace(QStringLiteral("\r\n"), "\n"));
    m_cboTimeZone->setCurrentIndex(sitemap::SystemTimeZoneIndex());
    CheckRadioButton(IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO, IDC_SYSTEM_TIME_RADIO);
    m_chkTime->setEnabled(false);
    OnTimeCheck();
    MarkFormSaved();  // a form left as it started holds nothing to lose
}

// ---- Handlers ----

void CVorlaneDlg::OnOpenFolder() {
    std::string path;
    if (BrowseForFolder(path) != 0) {
        SetDlgItemText(IDC_LOCAL_FOLDER, path);
    }
}

void CVorlaneDlg::OnChangeFrequencyCheck() {
    EnableWindow(IDC_CHANGEFREQ_LIST, IsDlgButtonChecked(IDC_CHANGEFREQ_CHECK) != 0);
}

void CVorlaneDlg::OnPriorityCheck() {
    EnableWindow(IDC_PRIORITY_LIST, IsDlgButtonChecked(IDC_PRIORITY_CHECK) != 0);
}

void CVorlaneDlg::done(int result) {
    // However the window ends, an open folder browser goes with it: its loop would keep the
    // program alive, and a folder chosen then would go into a hidden window.
    CloseFolderBrowsers();
    // A run in progress stops first; its handler returns once the worker has stopped.
    m_ending = true;
    if (m_run != nullptr) {
        m_run->Cancel();
    }
    QDialog::done(result);
}

void CVorlaneDlg::OnMenuExit() {
    // Asks and ends once the menu has finished with its command.
    QMetaObject::invokeMethod(
        this, [this] { reject(); }, Qt::QueuedConnection);
}

sitemap::GenerateInput CVorlaneDlg::ReadGenerateInput(const WebsiteOptions& options) const {
    sitemap::GenerateInput input;
    input.localFolder = GetDlgItemText(IDC_LOCAL_FOLDER);
    input.sitemapPath = GetDlgItemText(IDC_SITEMAP_PATH);
    input.websiteUrl = GetDlgItemText(IDC_WEBSITE);
    input.priorityChecked = IsDlgButtonChecked(IDC_PRIORITY_CHECK) != 0;
    input.priority = GetDlgItemText(IDC_PRIORITY_LIST);
    input.changefreqChecked = IsDlgButtonChecked(IDC_CHANGEFREQ_CHECK) != 0;
    input.changefreq = GetDlgItemText(IDC_CHANGEFREQ_LIST);
    input.includeFolderNames = IsDlgButtonChecked(IDC_INCLUDE_FOLDER_NAMES) != 0;
    input.dateChecked = IsDlgButtonChecked(IDC_DATE_CHECK) != 0;
    input.date = GetDlgItemText(IDC_DATE_PICKER);
    input.timeChecked = IsDlgButtonChecked(IDC_TIME_CHECK) != 0;
    input.timePickerEnabled = IsWindowEnabled(IDC_TIME_PICKER);
    input.pickerTime = m_dtpTime->time().toString(QStringLiteral("HH:mm:ss")).toStdString();
    input.timeZone = GetDlgItemText(IDC_TIME_ZONE_LIST);
    input.excludeFiles = GetDlgItemText(IDC_EXCLUDE_FILES);
    input.excludeFolders = GetDlgItemText(IDC_EXCLUDE_FOLDERS);
    input.output = options.output;
    input.selection = options.selection;
    input.rules = options.rules;
    return input;
}

// The run's settings from the form, its warnings shown; none when there is nothing to walk (an
// empty folder would mean the whole file system) or no address to start the locations with.
std::optional<sitemap::ComposedSettings> CVorlaneDlg::ComposeFormSettings() {
    const sitemap::GenerateInput input = ReadGenerateInput(m_options);
    sitemap::ComposedSettings composed = profiles::ComposeRunSettings(input, LocalTimeNow());
    for (std::string_view warning : composed.warnings) {
        ShowMessage(warning);
    }
    if (input.localFolder.empty() || input.websiteUrl.empty()) {
        return std::nullopt;  // the warnings above said so
    }
    if (const std::string problem = sitemap::WebsiteAddressProblem(input.websiteUrl); !problem.empty()) {
        ShowMessage(problem);
        return std::nullopt;
    }
    // Website Options names the rule by its row.
    if (const std::string problem = sitemap::PathRulesProblem(input.rules); !problem.empty()) {
        ShowMessage("Website Options: " + problem + ".");
        return std::nullopt;
    }
    return composed;
}

void CVorlaneDlg::OnGenerateSitemap() {
    if (m_run != nullptr) {
        return;  // one run at a time
    }
    const std::optional<sitemap::ComposedSettings> composed = ComposeFormSettings();
    if (!composed) {
        return;
    }
    GenerationRun run(this);
    m_run = &run;
    // The form stays as it is during the run; the close box and File -> Exit still answer.
    QWidget* client = findChild<QWidget*>(QStringLiteral("client"));
    client->setEnabled(false);
    QAction* options = findChild<QAction*>(QStringLiteral("menu%1").arg(ID_MENU_WEBSITE_OPTIONS));
    options->setEnabled(false);
    const int result = run.Run(composed->settings);
    client->setEnabled(true);
    options->setEnabled(true);
    m_run = nullptr;
    if (m_ending) {
        return;  // the window closed during the run, which it cancelled: nobody to tell
    }
    if (m_endAfterRun) {
        m_endAfterRun = false;
        reject();  // the user asked to end during the run; unsaved changes are asked about now
        return;
    }
    if (result != 1) {
        ShowMessage(run.WasCancelled() ? "Sitemap generation " + run.Report() + "."
                                       : std::string(sitemap::kMessageGenerationFailed) + "\n" + run.Report());
        return;
    }
    std::string report = std::string(sitemap::kMessageGenerated) + "\n" + run.Report() + ".";
    for (const std::string& note : run.Notes()) {
        report += "\n\n" + note + (note.ends_with('.') ? "" : ".");
    }
    ShowRunReport(this, report, std::filesystem::path(run.OutputPath()).parent_path().string());
}

void CVorlaneDlg::OnSaveWebsite() {
    // Warnings only: the profile is saved whatever they said.
    if (GetDlgItemText(IDC_LOCAL_FOLDER).empty()) {
        ShowMessage(sitemap::kMessageSelectLocalFolder);
    }
    if (GetDlgItemText(IDC_WEBSITE).empty()) {
        ShowMessage(sitemap::kMessageEnterWebsiteAddress);
    }
    if (GetDlgItemText(IDC_SITEMAP_PATH).empty()) {
        ShowMessage(kMessageSelectSitemapPath);
    }
    SaveWebsiteProfile();
}

void CVorlaneDlg::OnWebsiteSelChange() {
    LoadWebsiteProfile();
}

void CVorlaneDlg::OnExcludeFoldersSetFocus() {
    RemoveHint(IDC_EXCLUDE_FOLDERS, sitemap::kFoldersHint);
}

void CVorlaneDlg::OnExcludeFilesSetFocus() {
    RemoveHint(IDC_EXCLUDE_FILES, sitemap::kFilesHint);
}

void CVorlaneDlg::OnExcludeFilesKillFocus() {
    RestoreHint(IDC_EXCLUDE_FILES, sitemap::kFilesHint);
}

void CVorlaneDlg::OnExcludeFoldersKillFocus() {
    RestoreHint(IDC_EXCLUDE_FOLDERS, sitemap::kFoldersHint);
}

void CVorlaneDlg::OnDateCheck() {
    const bool dateOn = IsDlgButtonChecked(IDC_DATE_CHECK) != 0;
    EnableWindow(IDC_DATE_PICKER, dateOn);
    EnableWindow(IDC_TIME_CHECK, dateOn);  // keeps its check mark
    OnTimeCheck();
}

// The time rule: the time section follows the "Time" check box alone, and every application
// that finds it checked and enabled returns the section to the system time.
void CVorlaneDlg::OnTimeCheck() {
    const bool timeOn = IsDlgButtonChecked(IDC_TIME_CHECK) != 0 && IsWindowEnabled(IDC_TIME_CHECK);
    EnableWindow(IDC_TIME_PICKER, false);
    EnableWindow(IDC_SYSTEM_TIME_RADIO, timeOn);
    EnableWindow(IDC_TIME_RADIO, timeOn);
    EnableWindow(IDC_TIME_ZONE_LIST, timeOn);
    if (timeOn) {
        CheckRadioButton(IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO, IDC_SYSTEM_TIME_RADIO);
    }
}

bool CVorlaneDlg::OnToolTipNeedText(int id, QString& text) const {
    if (id == IDC_EXCLUDE_FOLDERS) {
        text = FromUtf8(sitemap::kFoldersHint);
    } else if (id == IDC_EXCLUDE_FILES) {
        text = FromUtf8(sitemap::kFilesHint);
    } else if (id == IDC_INCLUDE_FOLDER_NAMES) {
        text = kIncludeFolderNamesTip;
    }
    return true;  // every other control keeps the empty text: no tip
}

void CVorlaneDlg::OnTimeRadio() {
    EnableWindow(IDC_TIME_PICKER, true);
}

void CVorlaneDlg::OnSystemTimeRadio() {
    CheckRadioButton(IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO, IDC_SYSTEM_TIME_RADIO);
    EnableWindow(IDC_TIME_PICKER, false);
}

// Deletes the profile of the address the box shows, chosen or typed, once the user agrees.
void CVorlaneDlg::OnDeleteWebsite() {
    const std::string settingsFolder = profiles::GetSettingsFolderPath();
    const std::string address = GetDlgItemText(IDC_WEBSITE);
    if (address.empty()) {
        ShowMessage(sitemap::kMessageEnterWebsiteAddress);
        return;
    }
    const std::string path = settingsFolder + profiles::MakeProfileFileName(address);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        ShowMessage("Nothing is saved under " + address + " (there is no " + path + ").");
        return;
    }
    if (AskQuestion(this, "Delete the saved settings of " + address + "?", {Answer::kYes, Answer::kNo}) !=
        Answer::kYes) {
        return;
    }
    errno = 0;
    if (!platform::DeleteFile(path)) {
        ShowMessage("The saved settings of " + address + " could not be deleted: " + path + ": " +
                    (errno != 0 ? std::strerror(errno) : "unknown error") + ".");
        return;
    }
    // A folder the address's path asked for goes with its last profile.
    for (std::filesystem::path folder = std::filesystem::path(path).parent_path();
         folder.string().size() + 1 > settingsFolder.size() && folder.string() + "/" != settingsFolder;
         folder = folder.parent_path()) {
        if (!std::filesystem::is_empty(folder, error) || !std::filesystem::remove(folder, error)) {
            break;
        }
    }
    MarkFormSaved();  // nothing left to ask about on the way out: the user chose to delete
    FillWebsiteList();
    SetStatus(std::string(kMessageDeleted) + " The saved settings of " + address + " were deleted.");
}

void CVorlaneDlg::OnMenuAbout() {
    CAboutDlg dlg(this);
    dlg.DoModal();
}

void CVorlaneDlg::OnChooseSitemapPath() {
    const std::optional<std::string> chosen = ChooseSaveFileName(this);
    if (!chosen) {
        return;
    }
    std::string path = *chosen;
    if (AsciiLowerCase(path).find(".xml") == std::string::npos) {
        path += ".xml";
    }
    // A new file is made at once, so that a place that cannot be written shows now, not at
    // Generate. An existing one, perhaps the live sitemap, stays byte for byte until a run
    // replaces it.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        errno = 0;
        if (profiles::WriteTextFile(" ", path) != 1) {
            ShowMessage(std::string(kMessageWriteError) + "\n" + path + ": " +
                        (errno != 0 ? std::strerror(errno) : "it could not be created"));
            return;
        }
    }
    SetDlgItemText(IDC_SITEMAP_PATH, path);
}

void CVorlaneDlg::OnMenuWebsiteOptions() {
    // The preview runs what Generate would run with the options shown and the rest of the form.
    const auto settingsOf = [this](const WebsiteOptions& options) {
        return profiles::ComposeRunSettings(ReadGenerateInput(options), LocalTimeNow()).settings;
    };
    CWebsiteOptionsDlg dlg(m_options, settingsOf, this);
    if (dlg.DoModal() == 1) {
        m_options = dlg.Options();
    }
}

// The sitemap checked against the website the form describes, with the form's options: the
// same lines as vorlane-cli check, in a box of their own.
void CVorlaneDlg::OnMenuCheckSitemap() {
    if (m_run != nullptr) {
        return;
    }
    const std::optional<sitemap::ComposedSettings> composed = ComposeFormSettings();
    if (!composed) {
        return;
    }
    const std::string written = sitemap::MakeGzipPath(composed->settings.sitemapPath, composed->settings.output.gzip);
    const std::optional<std::string> chosen = ChooseSitemapToCheck(this, written);
    if (!chosen) {
        return;
    }
    const SitemapCheckReport report = RunSitemapCheck(this, *chosen, composed->settings);
    if (report.result == sitemap::SitemapCheck::kUnreadable) {
        ShowMessage(report.summary);
        return;
    }
    CCheckSitemapDlg box(report, this);
    box.DoModal();
}

// ---- Profile commands ----

profiles::WebsiteProfileValues CVorlaneDlg::FormValues() const {
    profiles::WebsiteProfileValues values;
    values.folder = GetDlgItemText(IDC_LOCAL_FOLDER);
    values.url = GetDlgItemText(IDC_WEBSITE);
    values.excludeFiles = sitemap::WithoutHint(GetDlgItemText(IDC_EXCLUDE_FILES), sitemap::kFilesHint);
    values.excludeFolders = sitemap::WithoutHint(GetDlgItemText(IDC_EXCLUDE_FOLDERS), sitemap::kFoldersHint);
    values.sitemapPath = GetDlgItemText(IDC_SITEMAP_PATH);
    values.priorityIndex = m_cboPriority->currentIndex();
    values.changefreqIndex = m_cboChangeFrequency->currentIndex();
    values.timeZoneIndex = m_cboTimeZone->currentIndex();
    values.enableChangefreq = IsDlgButtonChecked(IDC_CHANGEFREQ_CHECK);
    values.enableLastmodified = IsDlgButtonChecked(IDC_DATE_CHECK);
    values.enableLastmodifiedTime = IsDlgButtonChecked(IDC_TIME_CHECK);
    values.enablePriority = IsDlgButtonChecked(IDC_PRIORITY_CHECK);
    values.enableFolderName = IsDlgButtonChecked(IDC_INCLUDE_FOLDER_NAMES);
    // An option that is off is written only where its key is already there.
    values.gzip = m_options.output.gzip ? 1 : 0;
    values.robotsSitemapLine = m_options.output.robotsSitemapLine ? 1 : 0;
    values.lastmodFromFiles = m_options.output.lastmodFromFiles ? 1 : 0;
    values.lastmodFromContent = m_options.output.lastmodFromContent ? 1 : 0;
    values.lastmodFromPage = m_options.output.lastmodFromPage ? 1 : 0;
    values.sitemapAddress = m_options.output.sitemapAddress;
    values.indexNowKey = m_options.output.indexNowKey;
    values.plainText = m_options.output.plainText ? 1 : 0;
    values.selection = m_options.selection;  // its keys likewise: only those set or already there
    values.rules = m_options.rules;
    return values;
}

bool CVorlaneDlg::FormChanged() const {
    const profiles::WebsiteProfileValues now = FormValues();
    const auto fields = [](const profiles::WebsiteProfileValues& v) {
        return std::tie(v.url, v.folder, v.excludeFolders, v.excludeFiles, v.sitemapPath, v.changefreqIndex,
                        v.priorityIndex, v.timeZoneIndex, v.enableChangefreq, v.enableLastmodified,
                        v.enableLastmodifiedTime, v.enablePriority, v.enableFolderName);
    };
    return fields(now) != fields(m_savedValues) || !(m_options == m_savedOptions);
}

void CVorlaneDlg::MarkFormSaved() {
    m_savedValues = FormValues();
    m_savedOptions = m_options;
}

bool CVorlaneDlg::SaveWebsiteProfile() {
    const std::string settingsFolder = profiles::GetSettingsFolderPath();
    const profiles::WebsiteProfileValues values = FormValues();
    if (values.url.empty()) {
        return true;  // the warning has said so; there is no file to name
    }
    // An address with a path names a profile in a subfolder ("example_org/shop.ini").
    const std::string path = settingsFolder + profiles::MakeProfileFileName(values.url);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    errno = 0;
    if (error || profiles::SaveWebsiteProfileValues(path, values) != 1) {
        const std::string reason = error        ? error.message()
                                   : errno != 0 ? std::strerror(errno)
                                   : values.url.find_first_of("\r\n") != std::string::npos
                                       ? "a value holds a line break"
                                       : "it could not be written";
        ShowMessage("The settings of " + values.url + " were not saved: " + path + ": " + reason + ".");
        return false;
    }
    MarkFormSaved();
    FillWebsiteList();
    SetStatus("Saved the settings of " + values.url + " to " + path);
    return true;
}

void CVorlaneDlg::LoadWebsiteProfile() {
    const std::string settingsFolder = profiles::GetSettingsFolderPath();
    const std::string entry = SelectedWebsiteEntry();
    if (const std::string problem = m_cboWebsite->SelectedProblem(); !problem.empty()) {
        const std::string path = m_cboWebsite->SelectedPath();
        m_cboWebsite->RevertChoice();
        ShowMessage(path + " cannot be read as a website's settings: " + problem + ".");
        return;
    }
    if (entry.empty()) {
        return;
    }
    // The file the entry was listed from; the address's file for an entry of unknown origin.
    std::string path = m_cboWebsite->SelectedPath();
    if (path.empty()) {
        path = settingsFolder + profiles::MakeProfileFileName(entry);
    }
    const profiles::ProfileForm form =
        profiles::FormFromProfile(profiles::LoadWebsiteProfileValues(path), profiles::ReadNumberKeyTexts(path), entry,
                                  sitemap::SystemTimeZoneIndex());

    SetDlgItemText(IDC_LOCAL_FOLDER, form.folder);
    SetDlgItemText(IDC_EXCLUDE_FILES, sitemap::WithoutHint(form.excludeFiles, sitemap::kFilesHint));
    SetDlgItemText(IDC_EXCLUDE_FOLDERS, sitemap::WithoutHint(form.excludeFolders, sitemap::kFoldersHint));
    SetDlgItemText(IDC_SITEMAP_PATH, form.sitemapPath);
    m_cboTimeZone->setCurrentIndex(form.timeZoneIndex);
    m_cboPriority->setCurrentIndex(form.priorityIndex);
    m_cboChangeFrequency->setCurrentIndex(form.changefreqIndex);

    m_chkChangeFrequency->setChecked(form.changefreqOn);
    m_cboChangeFrequency->setEnabled(form.changefreqOn);
    m_chkPriority->setChecked(form.priorityOn);
    m_cboPriority->setEnabled(form.priorityOn);
    m_chkDate->setChecked(form.dateOn);
    m_dtpDate->setEnabled(form.dateOn);
    m_chkTime->setEnabled(form.dateOn);
    m_chkTime->setChecked(form.timeOn);
    m_dtpTime->setEnabled(form.timeOn);
    if (!form.timeOn) {
        m_cboTimeZone->setEnabled(false);
    }
    m_chkIncludeFolderNames->setChecked(form.includeFolderNames);
    OnTimeCheck();

    m_options = WebsiteOptions{};
    m_options.output = form.output;
    m_options.selection = form.selection;
    m_options.rules = form.rules;
    MarkFormSaved();
    if (!form.problems.empty()) {
        std::string text = path + ":";
        for (const std::string& problem : form.problems) {
            text += "\n" + problem;
        }
        ShowMessage(text);
    }
}

// The text of the selected list entry; what the edit field shows plays no part.
std::string CVorlaneDlg::SelectedWebsiteEntry() const {
    return m_cboWebsite->SelectedEntry();
}

void CVorlaneDlg::RemoveHint(int id, std::string_view hint) {
    SetDlgItemText(id, sitemap::WithoutHint(GetDlgItemText(id), hint));
}

// The hint is a placeholder now; an empty box shows it by itself.
void CVorlaneDlg::RestoreHint(int, std::string_view) {}

void CVorlaneDlg::ShowMessage(std::string_view text) {
    AfxMessageBox(this, text);
}

// A line below the controls for short confirmations, which need no box to be closed.
void CVorlaneDlg::CreateStatusLine() {
    m_statusLine = new QStatusBar(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setSizeGripEnabled(false);
    const int height = m_statusLine->sizeHint().height();
    m_statusLine->setGeometry(0, this->height(), width(), height);
    setFixedSize(width(), this->height() + height);
}

void CVorlaneDlg::SetStatus(const std::string& text) {
    m_statusLine->showMessage(FromUtf8(text));
}

QString CVorlaneDlg::StatusText() const {
    return m_statusLine->currentMessage();
}

// ---- Control helpers ----

std::string CVorlaneDlg::GetDlgItemText(int id) const {
    QWidget* widget = GetDlgItem(id);
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        text = combo->currentText();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        text = edit->text();
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
        text = box->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    } else if (auto* picker = qobject_cast<QDateTimeEdit*>(widget)) {
        text = picker->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        text = group->title();
    }
    return text.toStdString();
}

void CVorlaneDlg::SetDlgItemText(int id, std::string_view text) {
    QWidget* widget = GetDlgItem(id);
    QString value = FromUtf8(text);
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo != nullptr && combo->isEditable()) {
        combo->lineEdit()->setText(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
        box->setPlainText(value.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    }
}

// The platform's check states: 0 unchecked, 1 checked, 2 indeterminate.
int CVorlaneDlg::IsDlgButtonChecked(int id) const {
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id))) {
        switch (box->checkState()) {
            case Qt::Unchecked:
                return 0;
            case Qt::Checked:
                return 1;
            case Qt::PartiallyChecked:
                return 2;
        }
    }
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return button != nullptr && button->isChecked() ? 1 : 0;
}

void CVorlaneDlg::CheckRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id) {
        auto* radio = qobject_cast<QRadioButton*>(GetDlgItem(id));
        if (radio == nullptr) {
            continue;
        }
        // An exclusive radio button cannot be cleared directly; lift the rule for the moment.
        const bool exclusive = radio->autoExclusive();
        radio->setAutoExclusive(false);
        radio->setChecked(id == check);
        radio->setAutoExclusive(exclusive);
    }
}

void CVorlaneDlg::EnableWindow(int id, bool enable) {
    if (QWidget* widget = GetDlgItem(id)) {
        widget->setEnabled(enable);
    }
}

bool CVorlaneDlg::IsWindowEnabled(int id) const {
    QWidget* widget = GetDlgItem(id);
    return widget != nullptr && widget->isEnabled();
}

int CVorlaneDlg::AddString(int id, std::string_view text) {
    if (auto* website = qobject_cast<WebsiteBox*>(GetDlgItem(id))) {
        return website->AddString(text);
    }
    auto* list = qobject_cast<QComboBox*>(GetDlgItem(id));
    const bool hadSelection = list->currentIndex() != -1;
    const int index = (FindControl(id)->styles & kSorted) != 0 ? AddSortedString(*list, FromUtf8(text))
                                                               : (list->addItem(FromUtf8(text)), list->count() - 1);
    if (!hadSelection) {
        list->setCurrentIndex(-1);  // adding never selects
    }
    return index;
}
