// TIconSet: the icons of the IDE. Each comes from the desktop's icon theme by its
// freedesktop name, and is painted here when the theme lacks it, so the tool bar looks
// whole on a bare machine. The tab images (a file with a project, the active project)
// and the two gutter images are always painted here: no theme has them.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace TIconSet {

// Picks a theme with the standard icons when the platform named none.
void SelectTheme();

// By role: "new", "open", "save", "saveall", "cut", "copy", "paste", "undo", "options",
// "compile", "program", "debug", "resume", "help", "print", "find", "about", "exit",
// "close", "run", "stop", "breakpoint", "app".
QIcon Icon(const QString& role);

// Tab images: 19 for a file with a project, 20 for the active project.
QIcon TabImage(int index);

// "BreakPoint" or "CurrentLine", 14 pixels square.
QPixmap GutterImage(const QString& name);

// The program's own icon, at the given size.
QPixmap AppPixmap(int size);

} // namespace TIconSet
