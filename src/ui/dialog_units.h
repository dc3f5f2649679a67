// Dialog units: layouts are given in units of the dialog font, so they scale with it.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace ui {

// The dialog font's base units: average character width and the character height in pixels.
QSize DialogBaseUnits(const QFont& font);

// Dialog units to pixels: x * baseX / 4 and y * baseY / 8, rounded to the nearest pixel.
QRect MapDialogRect(const QRect& dialogUnits, QSize baseUnits);

}  // namespace ui
