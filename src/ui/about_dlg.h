// The About box: program icon, name, version of the running executable, the maker's links.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>
#include <string>

class CHyperLink;
class QLabel;

// How to open it (the main dialog's OnMenuAbout, and OnSysCommand where there is a system menu):
//     CAboutDlg dlg(this);
//     dlg.DoModal();
// The box is modal to the whole application while it runs; nothing of it survives its closing.
class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    // Builds the box from its template and fills it, ready to run.
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Runs the box until OK (result 1) or Esc / the close box (result 0). Callers may ignore it.
    int DoModal();

  private:
    void DoDataExchange();
    bool OnInitDialog();
    void OnOkButton();

    CHyperLink* m_lnkWebsite = nullptr;
    CHyperLink* m_lnkEmail = nullptr;
    QLabel* m_stcVersion = nullptr;
};

// The version label's text for the executable at `path`: major and minor of its file version
// joined by a point ("1.1" for 1.1.0.1), "0.0" when the file carries no version.
QString FormatVersionLabel(const std::string& path);

// The program icon (16 and 32 pixels), from the program's resources.
QIcon ProgramIcon();
