#include "SourcePath.h"

#include <QDir>
#include <QFileInfo>

QString CanonicalSourcePath(const QString& path, const QString& folder)
{
    const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);
    const QFileInfo info(QDir::cleanPath(base.absoluteFilePath(path)));
    const QString resolved = info.canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return info.absoluteFilePath();
    return QDir(parent).filePath(info.fileName());
}
