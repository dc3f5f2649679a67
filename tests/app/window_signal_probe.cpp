// The program's life as main() runs it, with a website filled in and Generate clicked at start:
// the real application object and window. Each entry of the run is slowed down, so that the run
// lasts while a test sends a signal; "running" goes to standard output once it is under way.
// Arguments: the local folder and the sitemap path.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <thread>

#include "app/vorlane_app.h"
#include "ui/dialog_template.h"
#include "ui/generation_run.h"
#include "ui/vorlane_dlg.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    QApplication application(argc, argv);
    ui::GenerationRun::SetEntryHook([](std::size_t entries) {
        if (entries == 20) {
            [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, "running\n", 8);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const std::string folder = argv[1];
    const std::string sitemap = argv[2];
    CVorlaneApp app;
    app.SetStartHook([&](CVorlaneDlg& dialog) {
        dialog.SetDlgItemText(ui::IDC_WEBSITE, "http://www.example.org");
        dialog.SetDlgItemText(ui::IDC_LOCAL_FOLDER, folder);
        dialog.SetDlgItemText(ui::IDC_SITEMAP_PATH, sitemap);
        QTimer::singleShot(0, &dialog,
                           [&dialog] { qobject_cast<QAbstractButton*>(dialog.GetDlgItem(ui::IDC_GENERATE))->click(); });
    });
    app.InitInstance();
    return app.EndingSignal() != 0 ? 128 + app.EndingSignal() : 0;
}
