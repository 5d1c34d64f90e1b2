#include "FramePlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// How much of a window must stay on the screen sideways to be grabbed again.
constexpr int kVisibleWidth = 100;

} // namespace

QRect ClientRectForFrame(QRect frame, const QMargins& margins, const QRect& available)
{
    if (available.isValid()) {
        const int titleHeight = std::max(margins.top(), 1);
        const int lowest = std::max(available.top(), available.bottom() - titleHeight + 1);
        frame.moveTop(std::clamp(frame.top(), available.top(), lowest));
        const int leftmost = available.left() - frame.width() + kVisibleWidth;
        const int rightmost = std::max(leftmost, available.right() - kVisibleWidth + 1);
        frame.moveLeft(std::clamp(frame.left(), leftmost, rightmost));
    }
    return frame.marginsRemoved(margins);
}

void PlaceFrame(QWidget& window, const QRect& frame)
{
    const QMargins margins = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect client =
        ClientRectForFrame(frame, margins, screen ? screen->availableGeometry() : QRect());
    window.resize(client.size());
    // A window's position is its frame's.
    window.move(client.topLeft() - QPoint(margins.left(), margins.top()));
}
