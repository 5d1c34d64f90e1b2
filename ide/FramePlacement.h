// Window placement as the options store keeps it: left, top, width and height of the
// outer frame (title bar and borders included), as the user sees the window. Qt places
// a window by its client area, so the frame is turned into a client rectangle here.
#pragma once

#include <QMargins>
#include <QRect>

#include <map>
#include <string>

class QWidget;

// The client rectangle of a window whose frame should be `frame`, given the window
// manager's frame margins. The frame is moved so its title bar lies on the screen
// `available` (the screen's free area) and can be grabbed, and made no larger than it.
QRect ClientRectForFrame(QRect frame, const QMargins& margins, const QRect& available);

// Gives the top-level `window` the frame `frame` on the screen that holds it (or the
// primary one). Before the window is on the screen its frame margins are not known:
// place it again once it is shown.
void PlaceFrame(QWidget& window, const QRect& frame);

// The stored placement of one of the IDE's tool windows, kept under four value names:
// prefix + "Left", "Top", "Width", "Height". Only a top-level window is placed: a dock
// widget's frame is kept while it is docked and applied when it floats.
class TStoredFrame {
public:
    TStoredFrame(QWidget& window, std::string prefix);
    // Applies one stored value; false when the name is not one of this window's.
    bool Place(const std::string& valueName, int value);
    // The frame as the user left it, under the four names.
    void Read(std::map<std::string, int>& values) const;
    // From the window's showEvent: placed again once its frame margins are known.
    void Shown();
    // Gives the window the stored frame, if it is a top-level window.
    void Apply();
    // Keeps the window's present frame, if it is a top-level window on the screen.
    void Remember();

private:
    std::string Name(int index) const;
    QRect Frame() const;
    QWidget& window;
    std::string prefix;
    QRect frame;
    bool placedAfterShow = false;
};
