// The About box, built from its template.
#include "ui/about_dlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <cstdint>

#include "platform/file_version.h"
#include "ui/hyper_link.h"

namespace {

// Builds the About box, writes the version into it and runs it, or merely counts the opening while
// a recorder exists. The constructor creates the controls from the template and then calls
// OnInitDialog, which binds them to the members before it sets any text, so the box is complete
// before DoModal. One process-wide AboutRecording joins DoModal, which writes to it, to
// AboutBoxRecorder, which resets and reads it. It holds the owner in a QPointer, so a destroyed
// owner reads as null and not as a dangling pointer.
struct AboutRecording {
    bool active = false;
    int opened = 0;
    QPointer<QWidget> lastOwner;
};

AboutRecording& TheRecording() {
    static AboutRecording recording;
    return recording;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : TemplateDialog(parent) {
    // This has to run in this constructor and not in the base class's: during base construction a
    // virtual call would not reach the CreateControl override below, and the two addresses would
    // not become links.
    CreateFromTemplate(ui::AboutDialogTemplate());
    QPushButton* ok = nullptr;
    DDX_Control(ui::IDOK, ok);
    connect(ok, &QPushButton::clicked, this, &CAboutDlg::OnOkButton);
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

int CAboutDlg::DoModal() {
    if (AboutRecording& recording = TheRecording(); recording.active) {
        ++recording.opened;
        recording.lastOwner = parentWidget();
        return 0;
    }
    return exec() == QDialog::Accepted ? 1 : 0;
}

QWidget* CAboutDlg::CreateControl(const ui::DialogControl& control, QWidget* parent) {
    if (control.id != ui::IDC_EMAIL_LINK && control.id != ui::IDC_WEBSITE_LINK) {
        return TemplateDialog::CreateControl(control, parent);
    }
    auto* link = new CHyperLink(parent);
    // The size goes along because a string_view need not end in a null character.
    link->setText(QString::fromUtf8(control.caption.data(), static_cast<qsizetype>(control.caption.size())));
    return link;
}

void CAboutDlg::DoDataExchange() {
    // The web link is set up before the e-mail link.
    DDX_Control(ui::IDC_WEBSITE_LINK, m_lnkWebsite);
    m_lnkWebsite->PreSubclassWindow();
    DDX_Control(ui::IDC_EMAIL_LINK, m_lnkEmail);
    m_lnkEmail->PreSubclassWindow();
    DDX_Control(ui::IDC_VERSION, m_stcVersion);
}

bool CAboutDlg::OnInitDialog() {
    DoDataExchange();
    m_stcVersion->setText(FormatVersionLabel(QCoreApplication::applicationFilePath().toStdString()));
    return true;
}

void CAboutDlg::OnOkButton() {
    accept();
}

QString FormatVersionLabel(const std::string& path) {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t third = 0;
    std::uint16_t fourth = 0;
    platform::ReadFileVersion(path, major, minor, third, fourth);
    return QString::asprintf("%hu.%hu", major, minor);
}

namespace ui {

AboutBoxRecorder::AboutBoxRecorder() {
    // There is one record for the whole process, so recorders must not overlap: a second one would
    // set the count back to 0, and the end of either stops the recording for both.
    TheRecording() = AboutRecording{};
    TheRecording().active = true;
}

AboutBoxRecorder::~AboutBoxRecorder() {
    TheRecording() = AboutRecording{};
}

int AboutBoxRecorder::Opened() const {
    return TheRecording().opened;
}

QWidget* AboutBoxRecorder::LastOwner() const {
    return TheRecording().lastOwner;
}

}  // namespace ui
