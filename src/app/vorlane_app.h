// The application object: runs the main window as a modal dialog; the program ends with it.
#pragma once

class CVorlaneApp {
  public:
    CVorlaneApp() = default;
    CVorlaneApp(const CVorlaneApp&) = delete;
    CVorlaneApp& operator=(const CVorlaneApp&) = delete;

    // Runs the main window until it ends, however it ends. Always false: there is no message
    // loop of the application's own to run afterwards.
    bool InitInstance();
};
