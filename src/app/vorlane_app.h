// The application object: runs the main window as a modal dialog; the program ends with it.
#pragma once

#include <functional>

class CVorlaneDlg;

class CVorlaneApp {
public:
    CVorlaneApp() = default;
    CVorlaneApp(const CVorlaneApp&) = delete;
    CVorlaneApp& operator=(const CVorlaneApp&) = delete;

    // Runs the main window until it ends, however it ends. Always false: there is no message
    // loop of the application's own to run afterwards. SIGINT, SIGTERM and SIGHUP end the
    // window at once (a run in progress is cancelled, so the old sitemap stays).
    bool InitInstance();

    // The signal that ended the program, 0 when the window ended otherwise.
    int EndingSignal() const { return m_endingSignal; }

    // For tests: called with the window once it is made, before it runs.
    void SetStartHook(std::function<void(CVorlaneDlg&)> hook) { m_startHook = std::move(hook); }

private:
    int m_endingSignal = 0;
    std::function<void(CVorlaneDlg&)> m_startHook;
};
