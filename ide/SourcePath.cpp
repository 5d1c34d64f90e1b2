/*
 * Builds canonical source paths, picks a Java file's name from its public class, and chooses where
 * a save dialog starts, using Qt's path and file classes. CanonicalSourcePath resolves as much of
 * a path as exists on disk. PublicClassFileName scans the text with regular expressions.
 * SaveDialogFolder keeps dialogs out of the data folder.
 */
#include "SourcePath.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>

QString CanonicalSourcePath(const QString& path, const QString& folder)
{
    const QDir base(folder.isEmpty() ? QDir::currentPath() : folder);
    // cleanPath removes "." and ".." from the text first, so even a file that does not exist gets
    // a tidy absolute name.
    const QFileInfo info(QDir::cleanPath(base.absoluteFilePath(path)));
    // canonicalFilePath is empty when the file does not exist; in that case only the parent folder
    // is resolved below.
    const QString resolved = info.canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved;
    const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return info.absoluteFilePath();
    return QDir(parent).filePath(info.fileName());
}

QString PublicClassFileName(const QString& text)
{
    // Comments and string literals out of the way, then the first public class.
    static const QRegularExpression noise(R"(//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*')",
                                          QRegularExpression::DotMatchesEverythingOption);
    QString code = text;
    // Each comment or literal becomes a single space, so a keyword inside it cannot match, and the
    // tokens on either side stay apart.
    code.replace(noise, " ");
    static const QRegularExpression declaration(
        R"(\bpublic\s+(?:(?:final|abstract|strictfp)\s+)*(?:class|interface)\s+([A-Za-z_$][A-Za-z0-9_$]*))");
    const QRegularExpressionMatch match = declaration.match(code);
    // For "public final class Foo" the capture is Foo, and the result is Foo.java.
    return match.hasMatch() ? match.captured(1) + ".java" : QString();
}

QString SaveDialogFolder(const QString& path, bool untitled, const QString& lastFolder, const QString& dataFolder)
{
    const auto usable = [&](const QString& folder) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return false;
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        const QString data = QFileInfo(dataFolder).canonicalFilePath();
        // When the data folder cannot be resolved, every existing folder is usable. The added
        // slash means a sibling such as /data2 does not count as inside /data.
        return data.isEmpty() || (canonical != data && !canonical.startsWith(data + "/"));
    };
    if (!untitled) {
        const QString own = QFileInfo(path).absolutePath();
        if (usable(own))
            return own;
    }
    return usable(lastFolder) ? lastFolder : QDir::homePath();
}
