// Dialog units to pixels, from the average character size of the dialog font.
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace ui {

namespace {

// Rounds a * b / c to the nearest integer, as the platform's dialog-unit mapping does.
int MulDiv(int a, int b, int c) {
    return (a * b + c / 2) / c;
}

}  // namespace

QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const QRect& dialogUnits, QSize baseUnits) {
    return {MulDiv(dialogUnits.x(), baseUnits.width(), 4), MulDiv(dialogUnits.y(), baseUnits.height(), 8),
            MulDiv(dialogUnits.width(), baseUnits.width(), 4), MulDiv(dialogUnits.height(), baseUnits.height(), 8)};
}

}  // namespace ui
