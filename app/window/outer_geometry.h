#pragma once

#include <QRect>

class QWidget;

// Places a top-level window so that its outer size, frame and caption
// included, is `outer`. Qt sizes a window by its client area and learns the
// frame only from the window system, so the size is set now from the frame
// known so far and set again when the window is shown and when it is first
// exposed, by then with the frame the window system reports.
void KeepOuterGeometry(QWidget* window, const QRect& outer);
