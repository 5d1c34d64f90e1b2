// TIconSet: the icons of the IDE. Each comes from the desktop's icon theme by its
// freedesktop name, and is painted here when the theme lacks it, so the tool bar looks
// whole on a bare machine. The tab images (a file with a project, the active project)
// and the two gutter images are always painted here: no theme has them. Painted images
// are drawn for a device pixel ratio (2 on a doubled-density screen), so they stay sharp
// where Qt would otherwise scale a small pixmap up; an icon holds them for 1, 2 and the
// screens' own ratio.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace TIconSet {

// The highest device pixel ratio among the screens (1 without any).
qreal ScreenPixelRatio();

// Picks a theme with the standard icons when the platform named none.
void SelectTheme();

// By role: "new", "open", "save", "saveall", "cut", "copy", "paste", "undo", "options",
// "compile", "program", "debug", "resume", "help", "print", "find", "about", "exit",
// "close", "run", "stop", "breakpoint", "app".
QIcon Icon(const QString& role);

// Tab images: 19 for a file with a project, 20 for the active project.
QIcon TabImage(int index);
QPixmap TabPixmap(int index, qreal ratio);

// "BreakPoint" or "CurrentLine", 14 logical pixels square.
QPixmap GutterImage(const QString& name, qreal ratio = ScreenPixelRatio());

// The debugger trees' images, 16 logical pixels: 0 a stack frame, 1 an array, 2 elements
// not shown, 3 an object or class, 4 a value, 5 a string, 6 out of scope.
QIcon TypeImage(int index);
QPixmap TypePixmap(int index, qreal ratio);

// The program's own icon, at the given logical size.
QPixmap AppPixmap(int size, qreal ratio = 1);

} // namespace TIconSet
