// Times a generation run of the real window: the saved website named on the command line is
// chosen in the website box and "Generate SiteMap" clicked, as a user would, on Qt's offscreen
// platform unless another is set. Prints the seconds from the click to the end of the run, which
// bench/run-window sets beside vorlane-cli's time for the same saved website.
//
// usage: vorlane_window_run WEBSITE        (XDG_DATA_HOME names the data folder that holds it)
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "sitemap/generate_command.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"
#include "ui/vorlane_dlg.h"

namespace {

bool ChooseWebsite(CVorlaneDlg& dialog, const QString& entry) {
    auto* website = dialog.findChild<QComboBox*>(ui::ControlObjectName(ui::IDC_WEBSITE));
    const int wanted = website == nullptr ? -1 : website->findText(entry, Qt::MatchExactly);
    if (wanted < 0) {
        return false;
    }
    website->showPopup();
    QAbstractItemView* list = website->view();
    if (!QTest::qWaitForWindowExposed(list->window())) {
        return false;
    }
    const QModelIndex item = website->model()->index(wanted, 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    for (int i = 0; i < 100 && list->window()->isVisible(); ++i) {
        QTest::qWait(10);
    }
    return website->currentIndex() == wanted;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vorlane_window_run WEBSITE\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QApplication application(argc, argv);
    const ui::MessageBoxRecorder messages;  // the run's report is recorded, not shown
    CVorlaneDlg dialog;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog) || !ChooseWebsite(dialog, QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "vorlane_window_run: no saved website %s\n", argv[1]);
        return 1;
    }
    auto* generate = dialog.findChild<QWidget*>(ui::ControlObjectName(ui::IDC_GENERATE));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(generate, Qt::LeftButton);  // returns when the run and its report are done
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const std::string report = messages.Texts().empty() ? std::string() : messages.Texts().front();
    std::printf("%.6f\n%s\n", seconds, report.c_str());
    return report.rfind(sitemap::kMessageGenerated, 0) == 0 ? 0 : 1;
}
