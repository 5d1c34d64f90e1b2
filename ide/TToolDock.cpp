#include "TToolDock.h"

#include <QMainWindow>
#include <QTimer>

#include <algorithm>

TToolDock::TToolDock(const QString& title, std::string prefix_, int footHeight_, int sideWidth_, QWidget* parent)
    : QDockWidget(title, parent), prefix(std::move(prefix_)), placement(*this, prefix), footHeight(footHeight_),
      sideWidth(sideWidth_), dockSize(footHeight_)
{
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    connect(this, &QDockWidget::dockLocationChanged, this, &TToolDock::Arrange);
    connect(this, &QDockWidget::topLevelChanged, this, [this] { Arrange(Area()); });
}

QMainWindow* TToolDock::MainWindow() const
{
    return qobject_cast<QMainWindow*>(parentWidget());
}

void TToolDock::Arrange(Qt::DockWidgetArea area)
{
    const bool upright = !isFloating() && (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea);
    Arranged(upright);
    // Moved by the user to a side from the foot or from floating (or back), the dock would
    // keep an extent meant for the other way round: a floating window's width at a side
    // leaves the editor a sliver. It takes the usual extent of its new place instead.
    const bool docked = !isFloating() && area != Qt::NoDockWidgetArea;
    const Arrangement now = !docked ? Arrangement::Floating : upright ? Arrangement::Side : Arrangement::Foot;
    if (docked && dockSizeShown && now != arrangement) {
        dockSize = upright ? sideWidth : footHeight;
        QTimer::singleShot(0, this, [this] { ApplyDockSize(); });
    }
    arrangement = now;
}

void TToolDock::Dock(int area)
{
    QMainWindow* main = MainWindow();
    const auto where = static_cast<Qt::DockWidgetArea>(area);
    if (!main || area == 0) {
        setFloating(true);
        placement.Apply();
        return;
    }
    main->addDockWidget(where == Qt::LeftDockWidgetArea || where == Qt::RightDockWidgetArea ||
                                where == Qt::TopDockWidgetArea
                            ? where
                            : Qt::BottomDockWidgetArea,
                        this);
    setFloating(false);
    ApplyDockSize();
}

void TToolDock::FloatAtFirst(int area)
{
    if (!MainWindow())
        return;
    Dock(area);
    setFloating(true);
    hide();
}

Qt::DockWidgetArea TToolDock::Area() const
{
    QMainWindow* main = MainWindow();
    return main ? main->dockWidgetArea(const_cast<TToolDock*>(this)) : Qt::NoDockWidgetArea;
}

bool TToolDock::Across() const
{
    const Qt::DockWidgetArea area = Area();
    return area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
}

void TToolDock::ApplyDockSize()
{
    // Before the main window and the dock are on the screen the layout ignores this;
    // the first show applies it again.
    QMainWindow* main = MainWindow();
    if (!main || isFloating())
        return;
    // The editor keeps at least half of what it shares with the dock; at the foot, where
    // the status list shares the editor's part too, three fifths.
    const bool across = Across();
    const QWidget* centre = main->centralWidget();
    const int shared = centre ? (across ? centre->height() + height() : centre->width() + width()) : 0;
    const int size = shared > 0 ? std::min(dockSize, across ? shared * 2 / 5 : shared / 2) : dockSize;
    main->resizeDocks({this}, {size}, across ? Qt::Vertical : Qt::Horizontal);
}

bool TToolDock::PlaceWindow(const std::string& valueName, int value)
{
    if (valueName == prefix + "Dock") {
        Dock(value);
        return true;
    }
    if (valueName == prefix + "DockSize") {
        dockSize = std::max(value, 80);
        ApplyDockSize();
        return true;
    }
    return placement.Place(valueName, value);
}

void TToolDock::ReadPlacement(std::map<std::string, int>& values) const
{
    placement.Read(values);
    values[prefix + "Dock"] = isFloating() ? 0 : static_cast<int>(Area());
    values[prefix + "DockSize"] = dockSize;
}

void TToolDock::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    placement.Shown();
    if (!dockSizeShown) {
        QTimer::singleShot(0, this, [this] {
            ApplyDockSize();
            dockSizeShown = true;
        });
    }
}

void TToolDock::moveEvent(QMoveEvent* event)
{
    QDockWidget::moveEvent(event);
    placement.Remember();   // floating: where the user put it, for when it floats again
}

void TToolDock::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    placement.Remember();
    if (dockSizeShown && !isFloating() && MainWindow() && isVisible())
        dockSize = Across() ? height() : width();   // the user drew the dock's edge
}
