// Vorlane: writes a sitemap.xml for a website from the local folder that mirrors it.
#include <QApplication>
#include <clocale>

#include "app/vorlane_app.h"

int main(int argc, char** argv) {
    // Profile file names lower-case the address under the user's locale.
    std::setlocale(LC_ALL, "");
    QApplication application(argc, argv);
    // Lets the desktop match the running window to its launcher and icon.
    QGuiApplication::setDesktopFileName("example.tessaly.Vorlane");
    CVorlaneApp app;
    app.InitInstance();
    // Ended by a signal: the status a shell expects of a program that a signal stopped.
    return app.EndingSignal() != 0 ? 128 + app.EndingSignal() : 0;
}
