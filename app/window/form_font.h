#pragma once

#include <QFont>
#include <QStringList>

class QPushButton;

// The font of the main window and its controls. "MS Sans Serif" 11 pixels
// high (8 points at 96 pixels per inch) where the system has it; otherwise
// the first sans-serif family present, at the largest pixel size from 11 down
// to 8, in which every caption fits a push button as wide as `sample`. The
// window's geometry is fixed in pixels, so the font yields, not the buttons.
QFont ChooseFormFont(const QStringList& captions, const QPushButton& sample);

// Whether `caption` in `font` fits inside `button`'s label area with the
// style's button margin to spare.
bool CaptionFits(const QPushButton& button, const QFont& font, const QString& caption);
