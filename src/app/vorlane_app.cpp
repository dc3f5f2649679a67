// The application object.
#include "app/vorlane_app.h"

#include "ui/end_on_signals.h"
#include "ui/vorlane_dlg.h"

bool CVorlaneApp::InitInstance() {
    CVorlaneDlg dlg;
    ui::EndOnSignals endOnSignals([&dlg](int) { dlg.EndNow(); });
    if (m_startHook) {
        m_startHook(dlg);
    }
    dlg.DoModal();  // the way it ended makes no difference
    m_endingSignal = endOnSignals.Received();
    return false;
}
