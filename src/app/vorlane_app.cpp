// The application object.
#include "app/vorlane_app.h"

#include "ui/vorlane_dlg.h"

bool CVorlaneApp::InitInstance() {
    CVorlaneDlg dlg;
    dlg.DoModal();  // the way it ended makes no difference
    return false;
}
