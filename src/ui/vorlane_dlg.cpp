// The main window: its controls from the template, its initial state, the time rule, and the
// message map that ties the controls' events to the handlers.
#include "ui/vorlane_dlg.h"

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
#include <QTimeEdit>
#include <QToolTip>

#include "platform/file_system.h"
#include "profiles/program_folders.h"
#include "profiles/website_profile.h"
#include "profiles/website_profile_values.h"
#include "sitemap/generate_command.h"
#include "sitemap/option_lists.h"
#include "ui/about_dlg.h"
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
    static constexpr MenuItem kMenu[] = {{"&File", "E&xit", ID_MENU_EXIT},
                                         {"&Options", "&Website Options\u2026", ID_MENU_WEBSITE_OPTIONS},
                                         {"&Help", "About", ID_MENU_ABOUT}};

    auto* bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("menuBar"));
    bar->setNativeMenuBar(false);  // part of the window, as the layout expects
    for (const MenuItem& item : kMenu) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(item.menu));
        QAction* action = menu->addAction(QString::fromUtf8(item.item));
        action->setObjectName(QStringLiteral("menu%1").arg(item.command));
        action->setData(item.command);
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
    // A push button with the focus takes Enter itself; anywhere else Enter is the OK command.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape: the Cancel command
}

// The dialog has no OK button and handles neither command itself: both end the window.
void CVorlaneDlg::OnOK() {
    accept();
}

void CVorlaneDlg::OnCancel() {
    reject();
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

void CVorlaneDlg::FillWebsiteList() {
    const std::string folder = profiles::GetSettingsFolderPath();
    std::vector<std::string> paths;
    profiles::CollectFolderTree(folder, paths);
    for (const std::string& path : paths) {
        AddString(IDC_WEBSITE, profiles::ReadProfileUrl(path));  // a non-profile gives an empty entry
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
    SetDlgItemText(IDC_EXCLUDE_FILES, sitemap::kFilesHint);
    SetDlgItemText(IDC_EXCLUDE_FOLDERS, sitemap::kFoldersHint);
    m_cboTimeZone->setCurrentIndex(sitemap::kDefaultTimeZoneIndex);
    CheckRadioButton(IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO, IDC_SYSTEM_TIME_RADIO);
    m_chkTime->setEnabled(false);
    OnTimeCheck();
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
    // Ends the modal run once the menu has finished with its command.
    QMetaObject::invokeMethod(
        this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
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
    return input;
}

void CVorlaneDlg::OnGenerateSitemap() {
    const sitemap::GenerateInput input = ReadGenerateInput(m_options);
    const sitemap::ComposedSettings composed = sitemap::ComposeSitemapSettings(input, LocalTimeNow());
    for (std::string_view warning : composed.warnings) {
        ShowMessage(warning);
    }
    if (input.localFolder.empty()) {
        return;  // there is nothing to walk: an empty folder would mean the whole file system
    }
    GenerationRun run(this);
    m_run = &run;
    const int result = run.Run(composed.settings);
    m_run = nullptr;
    if (m_ending) {
        return;  // the window closed during the run, which it cancelled: nobody to tell
    }
    ShowMessage(result == 1 ? sitemap::kMessageGenerated : sitemap::kMessageGenerationFailed);
    if (!run.IndexNote().empty()) {
        ShowMessage(run.IndexNote());
    }
    for (std::string_view note : run.Notes()) {
        ShowMessage(note);
    }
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

void CVorlaneDlg::OnDeleteWebsite() {
    const std::string settingsFolder = profiles::GetSettingsFolderPath();
    const std::string entry = SelectedWebsiteEntry();
    if (entry.empty()) {
        return;
    }
    if (platform::DeleteFile(settingsFolder + profiles::MakeProfileFileName(entry))) {
        ShowMessage(kMessageDeleted);
    }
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
    // The file is made at once, so that a place that cannot be written shows now, not at Generate.
    if (profiles::WriteTextFile(" ", path) != 1) {
        ShowMessage(kMessageWriteError);
        return;
    }
    SetDlgItemText(IDC_SITEMAP_PATH, path);
}

void CVorlaneDlg::OnMenuWebsiteOptions() {
    // The preview runs what Generate would run with the options shown and the rest of the form.
    const auto settingsOf = [this](const WebsiteOptions& options) {
        return sitemap::ComposeSitemapSettings(ReadGenerateInput(options), LocalTimeNow()).settings;
    };
    CWebsiteOptionsDlg dlg(m_options, settingsOf, this);
    if (dlg.DoModal() == 1) {
        m_options = dlg.Options();
    }
}

// ---- Profile commands ----

void CVorlaneDlg::SaveWebsiteProfile() {
    const std::string settingsFolder = profiles::GetSettingsFolderPath();
    profiles::WebsiteProfileValues values;
    values.folder = GetDlgItemText(IDC_LOCAL_FOLDER);
    values.url = GetDlgItemText(IDC_WEBSITE);
    values.excludeFiles = sitemap::WithoutHint(GetDlgItemText(IDC_EXCLUDE_FILES), sitemap::kFilesHint);
    values.excludeFolders = sitemap::WithoutHint(GetDlgItemText(IDC_EXCLUDE_FOLDERS), sitemap::kFoldersHint);
    values.sitemapPath = GetDlgItemText(IDC_SITEMAP_PATH);
    values.priorityIndex = m_cboPriority->currentIndex();
    values.changefreqIndex = m_cboChangeFrequency->currentIndex();
    values.timeZoneIndex = m_cboTimeZone->currentIndex();
    if (values.url.empty()) {
        return;
    }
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
    values.sitemapAddress = m_options.output.sitemapAddress;
    values.selection = m_options.selection;  // its keys likewise: only those set or already there
    profiles::SaveWebsiteProfileValues(settingsFolder + profiles::MakeProfileFileName(values.url), values);
}

void CVorlaneDlg::LoadWebsiteProfile() {
    const std::string settingsFolder = profiles::GetSettingsFolderPath();
    const std::string entry = SelectedWebsiteEntry();
    if (entry.empty()) {
        return;
    }
    const profiles::WebsiteProfileValues values =
        profiles::LoadWebsiteProfileValues(settingsFolder + profiles::MakeProfileFileName(entry));

    SetDlgItemText(IDC_LOCAL_FOLDER, values.folder);
    SetDlgItemText(IDC_EXCLUDE_FILES, values.excludeFiles);
    SetDlgItemText(IDC_EXCLUDE_FOLDERS, values.excludeFolders);
    SetDlgItemText(IDC_SITEMAP_PATH, values.sitemapPath);
    // An index outside a list leaves it without a selection; -1 keeps the current one.
    m_cboTimeZone->setCurrentIndex(values.timeZoneIndex == -1 ? sitemap::kDefaultTimeZoneIndex : values.timeZoneIndex);
    if (values.priorityIndex != -1) {
        m_cboPriority->setCurrentIndex(values.priorityIndex);
    }
    if (values.changefreqIndex != -1) {
        m_cboChangeFrequency->setCurrentIndex(values.changefreqIndex);
    }

    const bool changefreqOn = profiles::IsFlagSet(values.enableChangefreq);
    m_chkChangeFrequency->setChecked(changefreqOn);
    m_cboChangeFrequency->setEnabled(changefreqOn);

    const bool priorityOn = profiles::IsFlagSet(values.enablePriority);
    m_chkPriority->setChecked(priorityOn);
    m_cboPriority->setEnabled(priorityOn);

    const bool dateOn = profiles::IsFlagSet(values.enableLastmodified);
    m_chkDate->setChecked(dateOn);
    m_dtpDate->setEnabled(dateOn);
    m_chkTime->setEnabled(dateOn);

    const bool timeOn = profiles::IsFlagSet(values.enableLastmodifiedTime);
    m_chkTime->setChecked(timeOn);
    m_dtpTime->setEnabled(timeOn);
    if (!timeOn) {
        m_cboTimeZone->setEnabled(false);
    }

    m_chkIncludeFolderNames->setChecked(profiles::IsFlagSet(values.enableFolderName));
    OnTimeCheck();

    // A key the profile lacks is an option off.
    m_options = WebsiteOptions{};
    m_options.output = profiles::OutputOptionsFromProfile(values);
    m_options.selection = values.selection.value_or(sitemap::SelectionOptions{});
}

// The text of the selected list entry; what the edit field shows plays no part.
std::string CVorlaneDlg::SelectedWebsiteEntry() const {
    return m_cboWebsite->SelectedEntry();
}

void CVorlaneDlg::RemoveHint(int id, std::string_view hint) {
    SetDlgItemText(id, sitemap::WithoutHint(GetDlgItemText(id), hint));
}

void CVorlaneDlg::RestoreHint(int id, std::string_view hint) {
    if (GetDlgItemText(id).empty()) {
        SetDlgItemText(id, hint);
    }
}

void CVorlaneDlg::ShowMessage(std::string_view text) {
    AfxMessageBox(this, text);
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

void CVorlaneDlg::CheckDlgButton(int id, int check) {
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(id))) {
        box->setCheckState(check == 0 ? Qt::Unchecked : check == 2 ? Qt::PartiallyChecked : Qt::Checked);
    } else if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id))) {
        button->setChecked(check != 0);
    }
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
