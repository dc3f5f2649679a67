// The program icon from the resources compiled into the program.
#include "ui/program_icon.h"

#include <QSize>

// Resources of a static library must be registered by hand; this has to stand outside any
// namespace.
static void InitProgramResources() {
    Q_INIT_RESOURCE(vorlane);
}

namespace ui {

QIcon ProgramIcon() {
    static const bool registered = (InitProgramResources(), true);
    (void)registered;
    QIcon icon;
    icon.addFile(QStringLiteral(":/vorlane/vorlane-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/vorlane/vorlane-32.png"), QSize(32, 32));
    return icon;
}

}  // namespace ui
