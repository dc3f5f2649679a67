// The About box: program icon, name, version of the running executable, the maker's links.
#pragma once

#include <QString>
#include <string>

#include "ui/template_dialog.h"

class CHyperLink;
class QLabel;

// How to open it (the main dialog's OnMenuAbout, and OnSysCommand where there is a system menu):
//     CAboutDlg dlg(this);
//     dlg.DoModal();
// The box is modal to the whole application while it runs; nothing of it survives its closing.
class CAboutDlg : public ui::TemplateDialog {
    Q_OBJECT

public:
    // Builds the box from its template and fills it, ready to run.
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    // Runs the box until OK (result 1) or Esc / the close box (result 0). Callers may ignore it.
    // While an AboutBoxRecorder exists it only notes the opening and returns 0.
    int DoModal();

protected:
    // The two addresses are link controls, as binding a link to a static text makes them.
    QWidget* CreateControl(const ui::DialogControl& control, QWidget* parent) override;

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

namespace ui {

// For tests: while one exists, an About box is built and filled as always but not run, so that
// no timer has to close a real modal loop; it notes how often a box was opened and its owner.
class AboutBoxRecorder {
public:
    AboutBoxRecorder();
    ~AboutBoxRecorder();
    AboutBoxRecorder(const AboutBoxRecorder&) = delete;
    AboutBoxRecorder& operator=(const AboutBoxRecorder&) = delete;

    int Opened() const;
    QWidget* LastOwner() const;
};

}  // namespace ui
