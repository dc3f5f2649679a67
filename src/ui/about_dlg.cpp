// The About box, built from its template.
#include "ui/about_dlg.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <cstdint>

#include "ui/hyper_link.h"
#include "platform/file_version.h"
#include "ui/dialog_units.h"

// Resources of a static library must be registered by hand; this has to stand outside any
// namespace.
static void InitProgramResources() {
    Q_INIT_RESOURCE(vorlane);
}

namespace {

constexpr int IDOK = 1;
constexpr int IDC_EMAIL = 1025;
constexpr int IDC_WEBSITE = 1026;
constexpr int IDC_VERSION = 1029;

enum class ControlKind { Icon, Text, DefaultButton };

// One control of the template; position and size in dialog units.
struct TemplateControl {
    int id;  // -1 for the texts that nothing refers to
    ControlKind kind;
    const char* text;
    int x, y, width, height;
    const char* objectName;
};

constexpr int kDialogWidth = 212;
constexpr int kDialogHeight = 126;

// In template order, which is also the tab order.
constexpr TemplateControl kTemplate[] = {
    {-1, ControlKind::Icon, "", 14, 14, 20, 20, "icon"},
    {-1, ControlKind::Text, "Vorlane", 42, 14, 114, 8, "productName"},
    {-1, ControlKind::Text, "Copyright (C) 2026 Tessaly", 17, 80, 168, 8, "copyright"},
    {IDOK, ControlKind::DefaultButton, "OK", 75, 96, 50, 14, "okButton"},
    {IDC_EMAIL, ControlKind::Text, "support@tessaly.example", 73, 42, 105, 12, "m_lnkEmail"},
    {IDC_WEBSITE, ControlKind::Text, "www.tessaly.example", 73, 62, 100, 13, "m_lnkWebsite"},
    {-1, ControlKind::Text, "Freeware, Version ", 47, 29, 64, 9, "versionCaption"},
    {IDC_VERSION, ControlKind::Text, "", 114, 28, 17, 8, "m_stcVersion"},
    {-1, ControlKind::Text, "Website:", 22, 62, 30, 13, "websiteCaption"},
    {-1, ControlKind::Text, "E-Mail:", 22, 42, 22, 12, "emailCaption"},
};

bool IsBoundToLink(int id) {
    return id == IDC_EMAIL || id == IDC_WEBSITE;
}

QWidget* CreateControl(const TemplateControl& control, QWidget* dialog, QSize baseUnits) {
    const QRect place = ui::MapDialogRect(QRect(control.x, control.y, control.width, control.height), baseUnits);
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::Icon: {
            // An icon control takes the size of its icon.
            auto* icon = new QLabel(dialog);
            icon->setPixmap(ProgramIcon().pixmap(32, 32));
            icon->setGeometry(QRect(place.topLeft(), QSize(32, 32)));
            widget = icon;
            break;
        }
        case ControlKind::Text: {
            // Binding a link to a text control turns that control into a link.
            QLabel* label = IsBoundToLink(control.id) ? new CHyperLink(dialog) : new QLabel(dialog);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setText(control.text);
            label->setGeometry(place);
            widget = label;
            break;
        }
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(control.text, dialog);
            button->setDefault(true);
            button->setGeometry(place);
            widget = button;
            break;
        }
    }
    widget->setObjectName(control.objectName);
    widget->setProperty("controlId", control.id);
    return widget;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Vorlane");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const QSize baseUnits = ui::DialogBaseUnits(font());
    setFixedSize(ui::MapDialogRect(QRect(0, 0, kDialogWidth, kDialogHeight), baseUnits).size());
    for (const TemplateControl& control : kTemplate) {
        QWidget* widget = CreateControl(control, this, baseUnits);
        if (control.id == IDOK) {
            connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, &CAboutDlg::OnOkButton);
        }
    }
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

int CAboutDlg::DoModal() {
    return exec() == QDialog::Accepted ? 1 : 0;
}

void CAboutDlg::DoDataExchange() {
    auto control = [this](int id) {
        for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (widget->property("controlId").toInt() == id) {
                return widget;
            }
        }
        return static_cast<QWidget*>(nullptr);
    };
    // The web link is set up before the e-mail link.
    m_lnkWebsite = static_cast<CHyperLink*>(control(IDC_WEBSITE));
    m_lnkWebsite->PreSubclassWindow();
    m_lnkEmail = static_cast<CHyperLink*>(control(IDC_EMAIL));
    m_lnkEmail->PreSubclassWindow();
    m_stcVersion = static_cast<QLabel*>(control(IDC_VERSION));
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

QIcon ProgramIcon() {
    static const bool registered = (InitProgramResources(), true);
    (void)registered;
    QIcon icon;
    icon.addFile(":/vorlane/vorlane-16.png", QSize(16, 16));
    icon.addFile(":/vorlane/vorlane-32.png", QSize(32, 32));
    return icon;
}
