// TToolDock: a tool window of the main window (the Board, the Debugger window, the
// terminal) that docks at a side of the main window or floats, as the user likes.
//
// Made with the main window as its parent it can dock there; without one it is a plain
// floating window. Its place is kept under a prefix: the floating frame (prefix +
// "Left", "Top", "Width", "Height"), the dock area (prefix + "Dock": a
// Qt::DockWidgetArea, 0 for floating) and the docked extent (prefix + "DockSize": the
// height at the top or the bottom, else the width). Docked, it never takes more than half
// of the room it shares with the editor (two fifths at the top or the bottom, where the
// status list shares the editor's part), whatever the stored extent and the screen's
// scale. Moved by the user from the foot to a side (or back), it takes the usual extent
// of its new place. UI thread only.
#pragma once

#include "FramePlacement.h"

#include <QDockWidget>

#include <map>
#include <string>

class QMainWindow;

class TToolDock : public QDockWidget {
    Q_OBJECT
public:
    // footHeight and sideWidth: the usual extents at the foot and at a side.
    TToolDock(const QString& title, std::string prefix, int footHeight, int sideWidth, QWidget* parent);

    // Docks in that area of the main window; 0 floats it at its stored frame.
    void Dock(int area);
    // A window of its own, hidden, that the user may dock in that area of the main window
    // (nothing without a main window).
    void FloatAtFirst(int area);
    // Applies a stored value; false when the name is not one of this window's.
    bool PlaceWindow(const std::string& valueName, int value);
    void ReadPlacement(std::map<std::string, int>& values) const;

protected:
    QMainWindow* MainWindow() const;
    Qt::DockWidgetArea Area() const;   // where it is docked; NoDockWidgetArea without a main window
    bool Across() const;   // docked at the top or the bottom
    void ApplyDockSize();
    // The window moved to a new place: docked at a side (upright) or not.
    virtual void Arranged(bool /*upright*/) {}

    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange(Qt::DockWidgetArea area);

    enum class Arrangement { Foot, Side, Floating };
    std::string prefix;
    TStoredFrame placement;
    int footHeight, sideWidth;
    int dockSize;
    Arrangement arrangement = Arrangement::Floating;
    bool dockSizeShown = false;   // the stored extent applied once the dock was on the screen
};
