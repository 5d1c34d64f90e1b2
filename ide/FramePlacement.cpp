#include "FramePlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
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
        // Larger than the screen (a scale factor, a smaller screen than it was stored
        // on): as large as the screen, so that all of it can be seen and reached.
        frame.setWidth(std::min(frame.width(), available.width()));
        frame.setHeight(std::min(frame.height(), available.height()));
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
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect client = ClientRectForFrame(frame, margins, area);
    window.resize(client.size());
    // A window that cannot be as small as asked (its minimum size) grows towards the
    // screen's inside, so that a frame that fitted the screen still does.
    QPoint at = client.topLeft();
    const QRect asked = client.marginsAdded(margins);
    const QSize grown = window.size() - client.size();
    if (area.isValid() && asked.right() <= area.right() && grown.width() > 0)
        at.rx() -= std::min(std::max(0, asked.right() + grown.width() - area.right()),
                            std::max(0, asked.left() - area.left()));
    if (area.isValid() && asked.bottom() <= area.bottom() && grown.height() > 0)
        at.ry() -= std::min(std::max(0, asked.bottom() + grown.height() - area.bottom()),
                            std::max(0, asked.top() - area.top()));
    // A window's position is its frame's.
    window.move(at - QPoint(margins.left(), margins.top()));
}

TStoredFrame::TStoredFrame(QWidget& window_, std::string prefix_)
    : window(window_), prefix(std::move(prefix_))
{
}

QRect TStoredFrame::Frame() const
{
    // Until a value arrives, the window's own size (it is sized after this is made).
    return frame.isValid() ? frame : QRect(QPoint(0, 0), window.size());
}

std::string TStoredFrame::Name(int index) const
{
    static const char* const kSuffixes[4] = {"Left", "Top", "Width", "Height"};
    return prefix + kSuffixes[index];
}

bool TStoredFrame::Place(const std::string& valueName, int value)
{
    frame = Frame();
    if (valueName == Name(0))
        frame.moveLeft(value);
    else if (valueName == Name(1))
        frame.moveTop(value);
    else if (valueName == Name(2))
        frame.setWidth(std::max(value, 150));
    else if (valueName == Name(3))
        frame.setHeight(std::max(value, 100));
    else
        return false;
    Apply();
    return true;
}

void TStoredFrame::Read(std::map<std::string, int>& values) const
{
    const QRect shown = placedAfterShow && window.isWindow() ? window.frameGeometry() : Frame();
    const int numbers[4] = {shown.left(), shown.top(), shown.width(), shown.height()};
    for (int i = 0; i < 4; ++i)
        values[Name(i)] = numbers[i];
}

void TStoredFrame::Apply()
{
    if (window.isWindow())
        PlaceFrame(window, Frame());
}

void TStoredFrame::Remember()
{
    if (placedAfterShow && window.isWindow() && window.isVisible())
        frame = window.frameGeometry();
}

void TStoredFrame::Shown()
{
    if (placedAfterShow)
        return;
    placedAfterShow = true;
    // The window manager's frame is known only once the window is on the screen.
    QTimer::singleShot(0, &window, [this] { Apply(); });
}
