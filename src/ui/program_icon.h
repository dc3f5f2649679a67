// The program icon, as every window of the program shows it.
#pragma once

#include <QIcon>

namespace ui {

// The icon in its two sizes, 16 and 32 pixels, from the program's resources.
QIcon ProgramIcon();

}  // namespace ui
