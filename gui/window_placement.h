#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace gui {

struct WindowPlacement {
    QPoint frameTopLeft; // where the window's frame goes
    QSize clientSize;    // the client area; smaller than asked only when the screen is
};

// Centres the window on the screen, halving with truncation toward zero. When that puts
// any part of the framed window outside the available area (panels, a small screen, a
// large scale factor), the window is moved inside it instead, and shrunk to it when it is
// larger: a window whose title bar or buttons lie off screen cannot be used at all.
WindowPlacement placeWindow(const QRect& screen, const QRect& available, QSize client, QMargins frame);

} // namespace gui
