// How the IDE names a source file: by its absolute path with ".", ".." and symbolic
// links resolved. Two names are the same file exactly when these paths are equal, case
// included (Linux file names are case-sensitive). Every path that enters the IDE (the
// command line, a second start, the dialogs, a drop, the recent list) goes through here.
#pragma once

#include <QString>

// `path` is read relative to `folder` (the current folder when empty). A file that does
// not exist yet keeps its name under its folder's resolved path.
QString CanonicalSourcePath(const QString& path, const QString& folder = QString());

// The name a file holding `text` should have: its public class's name + ".java"
// (comments and strings are skipped); empty when it declares no public class.
QString PublicClassFileName(const QString& text);

// Where a save dialog for a file at `path` starts: the file's own folder; for a file never
// saved, `lastFolder` when it still exists; else the home folder. Never a folder inside
// `dataFolder` (the installed examples and library, not a place for the user's files).
QString SaveDialogFolder(const QString& path, bool untitled, const QString& lastFolder, const QString& dataFolder);
