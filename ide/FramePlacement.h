// Window placement as the options store keeps it: left, top, width and height of the
// outer frame (title bar and borders included), as the user sees the window. Qt places
// a window by its client area, so the frame is turned into a client rectangle here.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// The client rectangle of a window whose frame should be `frame`, given the window
// manager's frame margins. The frame is moved, never resized, so its title bar lies on
// the screen `available` (the screen's free area) and can be grabbed.
QRect ClientRectForFrame(QRect frame, const QMargins& margins, const QRect& available);

// Gives the top-level `window` the frame `frame` on the screen that holds it (or the
// primary one). Before the window is on the screen its frame margins are not known:
// place it again once it is shown.
void PlaceFrame(QWidget& window, const QRect& frame);
